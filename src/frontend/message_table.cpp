/*
 * Finds a translation block in the file ahead of its archive, decodes it, and answers lookups
 * keyed by a CRC-32 of kind, context and English text. load or setBlock fills the block, and
 * translate, text and dialogScale search it line by line. They fall back to the English text when
 * no entry matches, or when a message translation changes the format specifiers. text returns
 * buffers from a small ring that later calls reuse.
 */
#include "frontend/message_table.h"

#include "archive/disk_file.h"
#include "common/memory.h"
#include "common/strings.h"
#include "crypt/crc32.h"
#include "frontend/format_specifiers.h"

namespace {

const int kChunkSize = 8192;
const int kChunkLimit = 64;
// A chunk overlaps the one before by this much, so that a marker across a
// chunk border is seen whole.
const int kChunkOverlap = 16;
// The last line of a block gives at most this many characters.
const int kLastLineLimit = 255;

// The markers are tested in two pieces so that the constants the program
// holds never match themselves: "**" then the rest of the messages marker,
// "Vo" then the rest of the archive marker.
const char kMessagesMarkerRest[] = "*messages**";
const char kArchiveMarkerRest[] = "k!\x1A\x07";
const char kHexDigits[] = "0123456789abcdef";

// Offset of the messages block in the file, or -1 when the file has none
// before its archive (or within the chunks searched).
int64_t findMessagesBlock(DiskFile& file) {
  uint8_t chunk[kChunkSize];
  int64_t chunkStart = 0;
  for (int n = 0; n < kChunkLimit; n++) {
    if (!file.seek(chunkStart, os::kSeekBegin)) return -1;
    const int length = file.read(chunk, kChunkSize);
    // A read shorter than the overlap, end of file included, ends the search with no block.
    if (length < kChunkOverlap) return -1;
    // Offsets stop 16 bytes short of the chunk's end, so the 13-byte marker compare stays inside
    // the chunk; those bytes are read again in the next chunk. Example: the first chunk tests
    // offsets 0 to 8176, and the next one starts at 8176.
    for (int i = 0; i <= length - kChunkOverlap; i++) {
      if (chunk[i] == '*' && chunk[i + 1] == '*' && equalBytes(chunk + i + 2, kMessagesMarkerRest, 11) == 0)
        return chunkStart + i;
      // At each offset the messages marker is tested first; the first archive marker found ends
      // the search.
      if (chunk[i] == 'V' && chunk[i + 1] == 'o' && equalBytes(chunk + i + 2, kArchiveMarkerRest, 4) == 0)
        return -1;
    }
    chunkStart += length - kChunkOverlap;
  }
  return -1;
}

// The character a backslash and `letter` stand for, or 0 when the pair is
// no escape.
char escapedCharacter(char letter) {
  switch (letter) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case '"': return '"';
    case '\\': return '\\';
    default: return 0;
  }
}

}  // namespace

void messageKey(char kind, const char* context, const char* text, char* out) {
  // The kind byte comes first, so a dialog text and a message with the same words get different
  // keys; a null context adds nothing.
  uint32_t crc = crc32Update(kCrcInitial, &kind, 1);
  if (context != nullptr) crc = crc32Update(crc, context, textLength(context));
  crc = ~crc32Update(crc, text, textLength(text));
  // Eight lowercase hex digits, most significant first; out needs room for nine characters.
  for (int i = 0; i < 8; i++) out[i] = kHexDigits[(crc >> (28 - 4 * i)) & 15];
  out[8] = 0;
}

int decodeMessagesBlock(char* block, int length) {
  int out = 0;
  for (int in = 0; in < length && block[in] != 0; in++) {
    char character = block[in];
    // Only the five escapes above are decoded; any other backslash is kept along with the letter
    // after it.
    if (character == '\\' && in + 1 < length) {
      const char escaped = escapedCharacter(block[in + 1]);
      if (escaped != 0) {
        block[out++] = escaped;
        in++;
        continue;
      }
    }
    // Line ends become form feeds, so a decoded "\n" inside a translation stays a line feed while
    // lines are split at '\f'. A CR LF pair gives two form feeds.
    if (character == '\r' || character == '\n') character = '\f';
    block[out++] = character;
  }
  // The terminator needs one byte past length; load allocates 1024 spare bytes beyond the limit.
  block[out] = 0;
  return out;
}

bool parseScaleEntry(const char* entry, int* horizontal, int* vertical) {
  *horizontal = 100;
  *vertical = 100;
  const char* star = findText(entry, '*');
  if (star == nullptr) return false;
  *horizontal = static_cast<int>(parseDecimal(entry));
  *vertical = static_cast<int>(parseDecimal(star + 1));
  // Example: "150*120", with parseDecimal giving 150 and 120, returns true. "100*100" returns
  // false, as does an entry without '*', which leaves both at 100.
  return *horizontal != 100 || *vertical != 100;
}

MessageTable::MessageTable()
    : block_(nullptr), blockLength_(0), rightToLeft_(false), source_(nullptr), ringPosition_(0) {
  fillMemory(ring_, 0, sizeof(ring_));
}

MessageTable::~MessageTable() { release(block_); }

void MessageTable::load(const char* path, bool hasRtlDialog) {
  release(block_);
  block_ = nullptr;
  blockLength_ = 0;
  {
    DiskFile file;
    file.setReportErrors(false);
    // Errors are not reported, so a missing or unreadable file just leaves the table empty.
    if (path != nullptr && file.open(path, nullptr, false, false)) {
      const int64_t offset = findMessagesBlock(file);
      if (offset >= 0 && file.seek(offset, os::kSeekBegin)) {
        char* block = static_cast<char*>(allocate(kMessagesBlockLimit + 1024));
        if (block != nullptr) {
          int length = 0;
          // Reads until the limit or a read that yields nothing; decoding then stops at the first
          // zero byte.
          while (length < kMessagesBlockLimit) {
            const int got = file.read(block + length, kMessagesBlockLimit - length);
            if (got <= 0) break;
            length += got;
          }
          blockLength_ = decodeMessagesBlock(block, length);
          block_ = block;
        }
      }
      file.close();
    }
  }
  char layout[kDialogTextCapacity];
  // This runs after the block is in place. The dialog entry for "LTR" with context "LTR" decides
  // the layout, and a translation reading "RTL" switches to right-to-left.
  translate("LTR", layout, kDialogTextCapacity, "LTR", kKindDialog);
  rightToLeft_ = hasRtlDialog || equalText(layout, "RTL") == 0;
}

void MessageTable::setBlock(const char* decoded) {
  release(block_);
  block_ = nullptr;
  blockLength_ = 0;
  const int length = textLength(decoded);
  block_ = static_cast<char*>(allocate(length + 1));
  // On allocation failure the table stays empty and translate passes texts through.
  if (block_ == nullptr) return;
  copyMemory(block_, decoded, length + 1);
  blockLength_ = length;
}

const char* MessageTable::findTranslation(const char* key, int* length) const {
  const char* line = block_;
  while (*line != 0) {
    while (*line == '\f') line++;
    int matched = 0;
    while (matched < 8 && line[matched] == key[matched]) matched++;
    // An entry line is the key, '=', '"', then the translation running to the line's end, for
    // example 0123abcd="Hallo %s".
    if (matched == 8 && line[8] == '=' && line[9] == '"') {
      const char* start = line + 10;
      const char* end = start;
      while (*end != 0 && *end != '\f') end++;
      if (*end == '\f') {
        *length = static_cast<int>(end - start) + 1;
      } else {
        *length = static_cast<int>(end - start);
        // The last line has no form feed after it, so its length is capped at 255.
        if (*length > kLastLineLimit) *length = kLastLineLimit;
      }
      return start;
    }
    while (*line != 0 && *line != '\f') line++;
  }
  return nullptr;
}

void MessageTable::translate(const char* text, char* out, int capacity, const char* context, char kind) {
  if (capacity <= 0) return;
  if (block_ != nullptr) {
    char key[9];
    messageKey(kind, context, text, key);
    int length = 0;
    const char* found = findTranslation(key, &length);
    if (found != nullptr) {
      char translated[kDialogTextCapacity];
      // The translation passes through a kDialogTextCapacity buffer, so the smaller of that and
      // capacity bounds it, with one byte kept for the terminator.
      const int limit = capacity < kDialogTextCapacity ? capacity : kDialogTextCapacity;
      if (length > limit - 1) length = limit - 1;
      copyMemory(translated, found, length);
      translated[length] = 0;
      // The last double quote ends the text, dropping the closing quote and anything after it on
      // the line.
      char* quote = const_cast<char*>(findLastText(translated, '"'));
      if (quote != nullptr) *quote = 0;
      // A message is a format: a translation that would read other
      // arguments than the English text gives is not taken.
      if (kind != kKindMessage || sameFormatSpecifiers(translated, text)) {
        copyText(out, translated);
        return;
      }
    }
  }
  // text() translates its buffer in place, so copying it onto itself is skipped.
  if (out != text) {
    copyTextMax(out, text, capacity);
  }
}

const char* MessageTable::text(int id) {
  // Each call takes the next of kRingSize buffers, so a returned text stays unchanged through the
  // next kRingSize - 1 calls.
  ringPosition_ = (ringPosition_ + 1) % kRingSize;
  char* buffer = ring_[ringPosition_];
  fillMemory(buffer, 0, kMessageCapacity);
  // With no source, the buffer stays empty before it is looked up.
  if (source_ != nullptr) source_->loadString(id, buffer, kMessageCapacity);
  buffer[kMessageCapacity - 1] = 0;
  translate(buffer, buffer, kMessageCapacity, nullptr, kKindMessage);
  return buffer;
}

bool MessageTable::dialogScale(const char* dialogName, int* horizontal, int* vertical) {
  char entry[kDialogTextCapacity];
  // A scale entry is the dialog translation of an empty text, with the dialog's name as context.
  translate("", entry, kDialogTextCapacity, dialogName, kKindDialog);
  return parseScaleEntry(entry, horizontal, vertical);
}
