// Every text the installer shows, by message id, translated through an
// optional messages block placed in the executable before the archive. A
// text is looked up under the CRC-32 of a kind character, a context and the
// English text, so the block needs no list of ids.
#pragma once

#include "common/types.h"

// Where the English texts come from: the stub's string table, or the
// built-in texts in tests and tools.
class MessageSource {
 public:
  virtual ~MessageSource() {}
  // Copies the text of `id` into `buffer` (capacity bytes, NUL included);
  // an empty text for an id without one.
  virtual void loadString(int id, char* buffer, int capacity) = 0;
};

// Kinds of translated texts.
const char kKindMessage = 's';
const char kKindDialog = '$';

// Capacities of translated texts, NUL included.
const int kMessageCapacity = 256;
const int kDialogTextCapacity = 1024;
// The decoded block's buffer: up to this many bytes are taken from the file.
const int kMessagesBlockLimit = 65536;

// The key of a text: CRC-32 of kind, context (may be null) and text as eight
// lowercase hexadecimal digits (out holds 9 characters).
void messageKey(char kind, const char* context, const char* text, char* out);

// Decodes a block in place: it ends at its first NUL or after `length`
// bytes; backslash escapes (n r t " \) become their characters and raw line
// breaks become form feeds, which separate the lines. Returns the decoded
// length; the block is NUL-terminated there (it needs length + 1 bytes).
int decodeMessagesBlock(char* block, int length);

// The horizontal and vertical percentages of a dialog scale entry
// ("120*100"); both 100 without an asterisk. True when either is not 100.
bool parseScaleEntry(const char* entry, int* horizontal, int* vertical);

class MessageTable {
 public:
  MessageTable();
  ~MessageTable();
  MessageTable(const MessageTable&) = delete;
  MessageTable& operator=(const MessageTable&) = delete;

  // Finds and decodes the messages block of the file (a full path), then
  // decides the layout: right-to-left when the program has a dialog named
  // "RTL" (`hasRtlDialog`) or the block translates "LTR" to "RTL". Without a
  // readable block every text stays English.
  void load(const char* path, bool hasRtlDialog);
  // Uses an already decoded block (copied); for tests and tools.
  void setBlock(const char* decoded);
  void setSource(MessageSource* source) { source_ = source; }

  // The message of `id`, translated, in the next of eight ring buffers: it
  // stays valid until eight more texts have been taken.
  const char* text(int id);
  // Writes the translation of `text` (or the text itself) into `out`, which
  // may be `text`; at most capacity - 1 characters. A translated message
  // (kind "s") is taken only when its "%" specifiers equal the English
  // text's, because messages are used as formats.
  void translate(const char* text, char* out, int capacity, const char* context, char kind);
  // The scale entry of a dialog; see parseScaleEntry.
  bool dialogScale(const char* dialogName, int* horizontal, int* vertical);

  bool rightToLeft() const { return rightToLeft_; }
  bool hasBlock() const { return block_ != nullptr; }
  int blockLength() const { return blockLength_; }

 private:
  static const int kRingSize = 8;

  // The translated text of a key, or null; `length` gets its length.
  const char* findTranslation(const char* key, int* length) const;

  char* block_;
  int blockLength_;
  bool rightToLeft_;
  MessageSource* source_;
  int ringPosition_;
  char ring_[kRingSize][kMessageCapacity];
};
