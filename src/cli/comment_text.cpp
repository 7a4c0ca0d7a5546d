/*
 * Decides how a comment file is stored. After a UTF-16LE mark, the rest is kept as is; UTF-8 that
 * carries a mark or any non-ASCII byte is converted to UTF-16LE; anything else, including
 * ill-formed UTF-8 with its mark, stays byte for byte.
 */
#include "cli/comment_text.h"

#include <string>

#include "common/utf8.h"
#include "pack/unicode_names.h"

namespace {

bool hasNonAscii(const std::vector<uint8_t>& bytes, size_t from) {
  for (size_t i = from; i < bytes.size(); i++)
    if (bytes[i] >= 0x80) return true;
  return false;
}

}  // namespace

CommentForm commentFormOf(const std::vector<uint8_t>& file) {
  CommentForm form;
  if (file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE) {
    form.bytes.assign(file.begin() + 2, file.end());
    // An odd trailing byte is dropped so that the text holds only whole 16-bit units.
    if (form.bytes.size() % 2 != 0) form.bytes.pop_back();
    form.utf16 = true;
    return form;
  }
  const bool utf8Mark = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF;
  const size_t start = utf8Mark ? 3 : 0;
  const bool wellFormed = isWellFormedUtf8(file.data() + start, file.size() - start);
  if (wellFormed && (utf8Mark || hasNonAscii(file, start))) {
    const std::string text(file.begin() + static_cast<std::ptrdiff_t>(start), file.end());
    form.bytes = utf16LeBytes(utf8ToUtf16(text));
    form.utf16 = true;
    return form;
  }
  form.bytes = file;
  return form;
}
