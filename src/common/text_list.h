// A write-once list of NUL-terminated 8-bit texts, each with an optional
// UTF-16 twin, read back in order. The extraction receives its masks and
// archive names in such lists.
#pragma once

#include "common/dyn_array.h"
#include "common/types.h"

class TextList {
 public:
  TextList() : readPos_(0), wideReadPos_(0), wideOwnerPos_(0), count_(0) {}

  // Appends a text and, when given and not empty, its twin; returns the
  // text's offset.
  int add(const char* text, const WideChar* twin = nullptr);
  void rewind() { readPos_ = wideReadPos_ = wideOwnerPos_ = 0; }
  // The next text and its twin (null when it has none); false at the end.
  bool next(const char** text, const WideChar** twin);
  // Copies the next text and its twin (empty when none) into the caller's
  // buffers of `capacity` characters each, cut to fit and terminated.
  bool next(char* text, WideChar* twin, int capacity);
  void reset();
  int count() const { return count_; }

 private:
  DynArray<char> texts_;
  int readPos_;
  DynArray<WideChar> wideTexts_;
  int wideReadPos_;
  DynArray<int> wideOwners_;
  int wideOwnerPos_;
  int count_;
};
