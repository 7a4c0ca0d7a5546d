#include "cli/comment_text.h"

#include <string>

#include "pack/unicode_names.h"

namespace {

// Whether the bytes from `from` on are well-formed UTF-8 (no overlong
// forms, surrogates or codes past U+10FFFF); `beyond` tells whether any
// character is beyond ASCII.
bool isWellFormedUtf8(const std::vector<uint8_t>& bytes, size_t from, bool& beyond) {
  beyond = false;
  for (size_t i = from; i < bytes.size();) {
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
      i++;
      continue;
    }
    beyond = true;
    int extra;
    uint32_t code;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<size_t>(extra) >= bytes.size()) return false;
    for (int k = 1; k <= extra; k++) {
      if ((bytes[i + static_cast<size_t>(k)] & 0xC0) != 0x80) return false;
      code = (code << 6) | (bytes[i + static_cast<size_t>(k)] & 0x3F);
    }
    const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

}  // namespace

CommentForm commentFormOf(const std::vector<uint8_t>& file) {
  CommentForm form;
  if (file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE) {
    form.bytes.assign(file.begin() + 2, file.end());
    if (form.bytes.size() % 2 != 0) form.bytes.pop_back();
    form.utf16 = true;
    return form;
  }
  const bool utf8Mark = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF;
  const size_t start = utf8Mark ? 3 : 0;
  bool beyond = false;
  const bool wellFormed = isWellFormedUtf8(file, start, beyond);
  if (wellFormed && (utf8Mark || beyond)) {
    const std::string text(file.begin() + static_cast<std::ptrdiff_t>(start), file.end());
    form.bytes = utf16LeBytes(utf8ToUtf16(text));
    form.utf16 = true;
    return form;
  }
  form.bytes = file;
  return form;
}
