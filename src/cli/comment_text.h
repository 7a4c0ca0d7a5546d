// The form in which a script or comment file goes into the archive. The
// installer shows a plain comment's bytes as ANSI text of the system it
// runs on, and converts a UTF-16 one to that code page itself; so UTF-8
// text (what editors write today) is stored as UTF-16 to read right on
// every system, and anything else exactly as it stands.
#pragma once

#include <cstdint>
#include <vector>

struct CommentForm {
  std::vector<uint8_t> bytes;
  bool utf16 = false;  // the sub-block's attribute bit 0
};

// From the file's bytes: a UTF-16LE byte-order mark, a UTF-8 one, or
// valid UTF-8 with characters beyond ASCII give UTF-16LE without the mark.
CommentForm commentFormOf(const std::vector<uint8_t>& file);
