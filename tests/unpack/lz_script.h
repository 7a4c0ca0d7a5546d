// Builds an LZ stream symbol by symbol with LzEncoder while computing the
// output the decoder must produce, with its own plain bookkeeping of the
// recent distances and the last match.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/lz_encoder.h"

class LzScript {
 public:
  LzScript() { beginFile(false); }

  void beginFile(bool solid) {
    encoder.beginFile(solid);
    if (!solid) {
      history.clear();
      for (auto& d : recent) d = 0;
      lastDistance = lastLength = 0;
    }
    fileStart = history.size();
  }
  // The file's packed bytes; its expected output is output().
  std::vector<uint8_t> finishFile() { return encoder.finishFile(); }
  std::vector<uint8_t> output() const {
    return std::vector<uint8_t>(history.begin() + long(fileStart), history.end());
  }

  void tables(const LzTableLengths& t = LzTableLengths::flat(), const LzTableOptions& o = LzTableOptions()) {
    encoder.tableSet(t, o);
  }
  void literal(uint8_t b) {
    encoder.literal(b);
    history.push_back(b);
  }
  void literals(const char* text) {
    for (const char* p = text; *p; p++) literal(uint8_t(*p));
  }
  void match(uint32_t length, uint32_t distance, bool startLowRepeat = false) {
    encoder.match(length, distance, startLowRepeat);
    push(distance);
    remember(length, distance);
  }
  void oldDistance(int index, uint32_t length) {
    uint32_t d = recent[index];
    for (int i = index; i > 0; i--) recent[i] = recent[i - 1];
    recent[0] = d;
    encoder.oldDistance(index, length);
    remember(length, d);
  }
  void repeatLast() {
    encoder.repeatLast();
    if (lastLength != 0) copy(lastLength, lastDistance);
  }
  void shortMatch(uint32_t distance) {
    encoder.shortMatch(distance);
    push(distance);
    remember(2, distance);
  }
  // Expected output only (for copies the decoder makes on its own).
  void copy(uint32_t length, uint32_t distance) {
    for (uint32_t i = 0; i < length; i++) history.push_back(history[history.size() - distance]);
  }

  LzEncoder encoder;
  std::vector<uint8_t> history;
  size_t fileStart = 0;
  uint32_t recent[4] = {};
  uint32_t lastDistance = 0, lastLength = 0;

 private:
  void push(uint32_t d) {
    recent[3] = recent[2];
    recent[2] = recent[1];
    recent[1] = recent[0];
    recent[0] = d;
  }
  void remember(uint32_t length, uint32_t distance) {
    lastLength = length;
    lastDistance = distance;
    copy(length, distance);
  }
};
