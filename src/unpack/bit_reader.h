// Bit fields read most significant bit first from a byte buffer. The LZ
// decoder, the PPMd range decoder and the filter-record and bytecode readers
// all take their input through one of these.
#pragma once

#include "common/types.h"

class UnpackIO;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the bit readers assume a little-endian machine");

// The four bytes at `p` as a big-endian number, in one load whatever the
// alignment. Bit fields are read most significant bit first, so one 32-bit
// load gives the 16 bits of a peek at any bit offset.
inline uint32_t loadBigEndian32(const uint8_t* p) {
  typedef uint32_t __attribute__((may_alias, aligned(1))) UnalignedWord;
  return __builtin_bswap32(*reinterpret_cast<const UnalignedWord*>(p));
}

// A reader's position held in locals by the LZ decoder's hot loop: the
// window it writes may alias anything, so fields of the reader itself would
// be reloaded after every byte stored.
struct BitCursor {
  const uint8_t* buffer;
  int32_t bytePos;
  uint32_t bitPos;

  uint32_t peek16() const { return (loadBigEndian32(buffer + bytePos) << bitPos) >> 16; }
  void skip(uint32_t count) {
    uint32_t total = bitPos + count;
    bytePos += int32_t(total >> 3);
    bitPos = total & 7;
  }
  uint32_t readBits(uint32_t count) {
    uint32_t value = peek16() >> (16 - count);
    skip(count);
    return value;
  }
};

class BitReader {
 public:
  // Bytes of packed input held at once; refills ask for a multiple of 16 so
  // that every read is a whole number of AES blocks.
  static constexpr int kBufferSize = 32768;
  // Zero-filled bytes after the buffer. Corrupt or truncated input can make a
  // reader run a little past the valid data before anyone checks: the LZ
  // decoder checks its margin only once per item, and a table set reads up
  // to 21 bytes (the 20 length-table nibbles with their run nibbles, plus the
  // two header bits) after its single check, and a peek loads three bytes
  // further. 64 bytes cover all of these with room to spare.
  static constexpr int kSlack = 64;
  // A refill moves the unread tail to the front once this much was consumed.
  static constexpr int kMoveThreshold = 16384;
  // The LZ decoder refills before an item once fewer than this many bytes
  // remain; one item never needs more.
  static constexpr int kItemMargin = 30;

  BitReader();
  ~BitReader();
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;

  // Allocates the buffer (kBufferSize plus the zeroed slack). False when the
  // heap refuses; the owner decides what that means.
  bool createBuffer();
  // Copies up to kBufferSize bytes of `data` to the buffer, zero-fills the
  // rest, and starts reading at its first bit. For readers over a record or
  // bytecode held in memory; `readTop` becomes the number of bytes kept.
  void setData(const uint8_t* data, int size);

  // The next 16 bits, first bit in the most significant place; no advance.
  // The caller guarantees that bytePos + 3 lies inside the buffer and slack.
  uint32_t peek16() const { return (loadBigEndian32(buffer + bytePos) << bitPos) >> 16; }
  void skip(int count) {
    int total = bitPos + count;
    bytePos += total >> 3;
    bitPos = total & 7;
  }
  // An n-bit field, n = 1..16.
  uint32_t readBits(int count) {
    uint32_t value = peek16() >> (16 - count);
    skip(count);
    return value;
  }
  void alignToByte() { skip((8 - bitPos) & 7); }

  BitCursor cursor() const { return BitCursor{buffer, bytePos, uint32_t(bitPos)}; }
  void setCursor(const BitCursor& position) {
    bytePos = position.bytePos;
    bitPos = int(position.bitPos);
  }

  // Refills the buffer from `source` (the LZ decoder's reader only). False
  // when the reader has already run past the valid data (nothing is read
  // then) or when the read failed; a read that finds the end of the data
  // still returns true, the end shows when bytePos passes readTop.
  bool fillInput();

  uint8_t* buffer;
  int32_t bytePos;
  int bitPos;
  // Bytes of the buffer that hold data.
  int32_t readTop;
  // readTop - kItemMargin: past it, the LZ decoder refills before an item.
  // Once the source has no more data, readTop itself.
  int32_t readBorder;
  UnpackIO* source;
};
