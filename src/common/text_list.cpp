/*
 * Stores the 8-bit texts back to back in one array and the twins in another, while a third array
 * records the offset of each text that has a twin; reading walks all three in step, pairing a twin
 * with the current text only when the next recorded offset equals it.
 */
#include "common/text_list.h"

#include "common/strings.h"

int TextList::add(const char* text, const WideChar* twin) {
  const int offset = texts_.size();
  texts_.append(text, textLength(text) + 1);
  // An empty twin is not stored, so its text reads back with a null twin.
  if (twin != nullptr && twin[0] != 0) {
    wideOwners_.push(offset);
    wideTexts_.append(twin, wideLength(twin) + 1);
  }
  count_++;
  return offset;
}

bool TextList::next(const char** text, const WideChar** twin) {
  if (readPos_ >= texts_.size()) {
    *text = nullptr;
    if (twin != nullptr) *twin = nullptr;
    return false;
  }
  *text = texts_.data() + readPos_;
  const WideChar* found = nullptr;
  // Offsets are recorded in increasing order, so only the front unread entry can belong to the
  // current text.
  if (wideOwnerPos_ < wideOwners_.size() && wideOwners_[wideOwnerPos_] == readPos_) {
    found = wideTexts_.data() + wideReadPos_;
    wideOwnerPos_++;
    wideReadPos_ += wideLength(found) + 1;
  }
  if (twin != nullptr) *twin = found;
  readPos_ += textLength(*text) + 1;
  return true;
}

bool TextList::next(char* text, WideChar* twin, int capacity) {
  if (text == nullptr) return false;
  const char* foundText;
  const WideChar* foundTwin;
  if (!next(&foundText, &foundTwin)) return false;
  copyTextMax(text, foundText, capacity);
  if (twin != nullptr) {
    // Gives copyTextMax an empty source when the text has no twin.
    static const WideChar kEmpty[1] = {0};
    copyTextMax(twin, foundTwin != nullptr ? foundTwin : kEmpty, capacity);
  }
  return true;
}

void TextList::reset() {
  rewind();
  texts_.reset();
  wideTexts_.reset();
  wideOwners_.reset();
  count_ = 0;
}
