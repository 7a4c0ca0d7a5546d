// Data for the compressor's round trips: text, noise, x86-like code, runs,
// and real Windows binaries when the machine has some.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

inline std::vector<uint8_t> noiseBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = uint8_t(random());
  return out;
}

// Sentences of a small vocabulary with numbers and punctuation: text that
// PPMd and LZ both find structure in.
inline std::vector<uint8_t> textBytes(size_t size, uint32_t seed) {
  static const char* const words[] = {"the",    "archive", "installer", "window", "folder", "file",  "of",
                                      "and",    "packed",  "stream",    "table",  "code",   "length", "distance",
                                      "block",  "Setup",   "program",   "to",     "is",     "with",  "a"};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) {
    int n = 3 + random() % 12;
    for (int i = 0; i < n; i++) {
      text += words[random() % (sizeof(words) / sizeof(words[0]))];
      if (random() % 9 == 0) text += " " + std::to_string(random() % 1000);
      text += i + 1 < n ? " " : (random() % 3 == 0 ? ".\n" : ". ");
    }
  }
  text.resize(size);
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Something like x86 code: a PE header, then instruction-ish bytes with
// relative calls to a few hundred functions.
inline std::vector<uint8_t> codeBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(size, 0);
  if (size >= 0x200) {
    out[0] = 'M';
    out[1] = 'Z';
    out[0x3C] = 0x80;
    out[0x80] = 'P';
    out[0x81] = 'E';
    out[0x84] = 0x4C;
    out[0x85] = 0x01;
  }
  std::vector<uint32_t> functions;
  for (int i = 0; i < 300; i++) functions.push_back(random() % uint32_t(size));
  const uint8_t snippets[][4] = {{0x8B, 0x45, 0x08, 0x50}, {0x55, 0x89, 0xE5, 0x53}, {0x83, 0xC4, 0x10, 0x5D},
                                 {0x31, 0xC0, 0xC3, 0x90}, {0x8B, 0x4D, 0xFC, 0x51}};
  for (size_t pos = 0x200; pos + 8 < size;) {
    if (random() % 4 == 0) {
      uint32_t target = functions[random() % functions.size()];
      uint32_t relative = target - uint32_t(pos + 5);
      out[pos] = 0xE8;
      for (int i = 0; i < 4; i++) out[pos + 1 + i] = uint8_t(relative >> (8 * i));
      pos += 5;
    } else {
      const uint8_t* s = snippets[random() % 5];
      for (int i = 0; i < 4; i++) out[pos + i] = s[i];
      if (random() % 3 == 0) out[pos + 2] = uint8_t(random());
      pos += 4;
    }
  }
  return out;
}

// 16-bit samples of a slow wave: delta-friendly data.
inline std::vector<uint8_t> waveBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out(size);
  int value = 0, step = 0;
  for (size_t i = 0; i + 1 < size; i += 2) {
    step += int(random() % 7) - 3;
    step = std::max(-200, std::min(200, step));
    value = std::max(-30000, std::min(30000, value + step));
    out[i] = uint8_t(value);
    out[i + 1] = uint8_t(value >> 8);
  }
  return out;
}

inline bool readBinaryFile(const std::string& path, std::vector<uint8_t>& out) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  out.clear();
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) out.insert(out.end(), buffer, buffer + got);
  std::fclose(file);
  return true;
}

// A Windows DLL from Wine's x86_64 tree, if installed: empty otherwise.
inline std::vector<uint8_t> wineBinary(const char* name) {
  std::vector<uint8_t> out;
  const std::string folders[] = {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/", "/usr/lib/wine/x86_64-windows/",
                                 "/usr/lib/i386-linux-gnu/wine/i386-windows/"};
  for (const std::string& folder : folders)
    if (readBinaryFile(folder + name, out)) return out;
  return {};
}
