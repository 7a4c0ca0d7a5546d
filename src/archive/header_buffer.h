// One block header while it is parsed: the bytes read from the archive
// (decrypted when the headers are encrypted) and a cursor over them.
#pragma once

#include "common/dyn_array.h"
#include "common/types.h"

class AesDecryptor;
class DiskFile;

class HeaderBuffer {
 public:
  // `cipher` null: the header is stored as it is.
  HeaderBuffer(DiskFile& archive, AesDecryptor* cipher);

  HeaderBuffer(const HeaderBuffer&) = delete;
  HeaderBuffer& operator=(const HeaderBuffer&) = delete;

  // Delivers the next n header bytes, reading (and decrypting, in whole
  // 16-byte units) what is not in the buffer yet. At the end of the file
  // fewer are delivered; bytes that were never read are never counted.
  void fill(int n);

  // Little-endian values at the cursor. A value that reaches past the bytes
  // delivered reads as zero and marks the buffer overrun: nothing outside
  // what was read is ever taken.
  uint8_t getByte();
  uint16_t getWord();
  uint32_t getDword();
  void getBytes(void* destination, int n);
  // Moves the cursor over n bytes (marks an overrun like the getters).
  void skip(int n);

  // CRC-32 update from 0xFFFFFFFF (not complemented) over bytes 2 up to the
  // cursor (`parsedOnly`) or up to the end of the bytes delivered;
  // 0xFFFFFFFF when no more than two bytes were delivered.
  uint32_t parsedCrc(bool parsedOnly) const;

  int count() const { return count_; }
  int cursor() const { return cursor_; }
  // Bytes physically read: a multiple of 16 when decrypting.
  int length() const { return bytes_.size(); }
  bool overrun() const { return overrun_; }

 private:
  bool take(int n);

  DynArray<uint8_t> bytes_;
  DiskFile& archive_;
  int count_;
  int cursor_;
  AesDecryptor* cipher_;
  bool overrun_;
  // The last CRC asked for and where it ended: a file header's check and
  // the block's own ask for the same bytes, and delivered bytes never
  // change.
  mutable int crcEnd_;
  mutable uint32_t crcValue_;
};
