/*
 * DecoderRig::decode points the shared test channel at a file's packed bytes and sets the
 * decoder's size limit. It then runs unpackFile and returns what TestUnpackIO wrote into the
 * channel. decodeStream keeps one rig across files, so solid files see the decoder state left by
 * earlier ones. The data makers seed mt19937, so a given seed always yields the same bytes.
 */
#include "lz_test_support.h"

#include <random>
#include <string>

std::vector<uint8_t> DecoderRig::decode(const PackedFile& file, PackedChannel* channel) {
  PackedChannel own;
  // A caller's channel is reset here too, so an earlier run's position or output never leaks into
  // this one.
  if (channel == nullptr) channel = &own;
  channel->packed = file.packed;
  channel->readPos = 0;
  channel->output.clear();
  setTestChannel(channel);
  decoder->destSize = file.destSize;
  decoder->unpackFile(file.version, file.solid);
  // Unhooking the channel keeps the decoder's IO from pointing at the local one after it goes out
  // of scope.
  setTestChannel(nullptr);
  return channel->output;
}

std::vector<std::vector<uint8_t>> decodeStream(const std::vector<PackedFile>& files) {
  DecoderRig rig;
  std::vector<std::vector<uint8_t>> outputs;
  for (const auto& file : files) outputs.push_back(rig.decode(file));
  return outputs;
}

std::vector<uint8_t> textLikeData(size_t size, uint32_t seed) {
  static const char* const words[] = {"the ", "window ", "decoder ", "of ", "a ", "match ", "literal ",
                                      "distance ", "table ", "and ", "solid ", "stream\n", "0x3FFFFF ",
                                      "filter ", "PPMd ", "block ", "; ", "length ", "{", "}\n"};
  std::mt19937 random(seed);
  std::vector<uint8_t> out;
  out.reserve(size);
  while (out.size() < size) {
    // One step in sixteen emits a random byte instead of a word; the word copy stops at size, so
    // exactly size bytes come out.
    if (random() % 16 == 0) {
      out.push_back(uint8_t(random()));
      continue;
    }
    const char* w = words[random() % (sizeof(words) / sizeof(words[0]))];
    for (const char* p = w; *p && out.size() < size; p++) out.push_back(uint8_t(*p));
  }
  return out;
}

std::vector<uint8_t> noiseData(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = uint8_t(random());
  return out;
}
