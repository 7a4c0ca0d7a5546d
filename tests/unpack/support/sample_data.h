// Reproducible test inputs: text-like, structured binary and random bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Xorshift generator: the same seed always gives the same sequence, so samples and damage patterns
// repeat between runs.
class TestRandom {
 public:
  // Multiplying spreads small seeds apart; adding 1 keeps seed 0 off the all-zero state, which the
  // shifts never leave.
  explicit TestRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    // Returns bits 16 to 47 of the state.
    return static_cast<uint32_t>(state_ >> 16);
  }
  // Plain remainder, slightly favouring low values; limit must not be 0.
  uint32_t below(uint32_t limit) { return next() % limit; }

 private:
  uint64_t state_;
};

enum SampleKind { kSampleText, kSampleBinary, kSampleRandom };

inline std::vector<uint8_t> makeSample(SampleKind kind, size_t size, uint64_t seed) {
  TestRandom random(seed);
  std::vector<uint8_t> data;
  data.reserve(size + 64);
  if (kind == kSampleText) {
    static const char* const kWords[] = {
        "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be",
        "by", "on", "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have",
        "an", "had", "they", "you", "were", "their", "one", "all", "we", "can", "her", "has",
        "there", "been", "if", "more", "when", "will", "would", "who", "so", "no", "archive",
        "window", "installer", "destination", "folder", "extraction", "compression", "model",
        "context", "symbol", "frequency", "Setup", "Path", "Silent", "Overwrite", "License"};
    const size_t count = sizeof(kWords) / sizeof(kWords[0]);
    size_t column = 0;
    while (data.size() < size) {
      // Favour the first words, as natural text does.
      size_t pick = random.below(static_cast<uint32_t>(count));
      // The product of two draws scaled back by count favours low indices: with 65 words, draws 40
      // and 13 give 40 * 13 / 65 = 8, the word "for".
      pick = pick * random.below(static_cast<uint32_t>(count)) / count;
      std::string word = kWords[pick];
      // One word in twelve on average ends with a comma or a period.
      if (random.below(12) == 0) word += random.below(2) ? "," : ".";
      data.insert(data.end(), word.begin(), word.end());
      // The count includes the separator; once past 70 the line breaks.
      column += word.size() + 1;
      if (column > 70) {
        data.push_back('\n');
        column = 0;
      } else {
        data.push_back(' ');
      }
    }
  } else if (kind == kSampleBinary) {
    // Records of counters, small tags, sparse values and zero padding.
    uint32_t counter = random.next();
    while (data.size() < size) {
      // Each record is the counter, rising by 1 to 4, in four little-endian bytes, a tag below 6,
      // a zero, a value below 300 or one time in four a full 32-bit one, then 0 to 7 padding bytes
      // whose first is 0xFF: 10 to 17 bytes in all.
      counter += 1 + random.below(4);
      for (int i = 0; i < 4; i++) data.push_back(static_cast<uint8_t>(counter >> (8 * i)));
      data.push_back(static_cast<uint8_t>(random.below(6)));
      data.push_back(0);
      uint32_t value = random.below(4) == 0 ? random.next() : random.below(300);
      for (int i = 0; i < 4; i++) data.push_back(static_cast<uint8_t>(value >> (8 * i)));
      int padding = static_cast<int>(random.below(8));
      for (int i = 0; i < padding; i++) data.push_back(i == 0 ? 0xFF : 0);
    }
  } else {
    while (data.size() < size) data.push_back(static_cast<uint8_t>(random.next()));
  }
  // The last record may run past size; the reserve of 64 covers that and resize cuts it off.
  data.resize(size);
  return data;
}
