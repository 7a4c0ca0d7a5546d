/*
 * Holds one block header in a growing byte array. fill appends bytes read from the archive,
 * decrypting them in 16-byte units when a cipher is set, and moves count_, the end of the
 * delivered bytes. The getters read little-endian values at cursor_ and fall back to byte-wise
 * reads that yield zero at or past count_. parsedCrc remembers its last result by end position.
 */
#include "archive/header_buffer.h"

#include "archive/disk_file.h"
#include "crypt/aes_decryptor.h"
#include "crypt/crc32.h"

HeaderBuffer::HeaderBuffer(DiskFile& archive, AesDecryptor* cipher)
    : archive_(archive), count_(0), cursor_(0), cipher_(cipher), overrun_(false), crcEnd_(0), crcValue_(0) {}

void HeaderBuffer::fill(int n) {
  if (n <= 0) return;
  if (cipher_ == nullptr) {
    const int start = bytes_.size();
    bytes_.grow(n);
    const int got = archive_.read(bytes_.data() + start, n);
    const int taken = got > 0 ? got : 0;
    bytes_.resize(start + taken);
    count_ += taken;
    return;
  }
  // Bytes decrypted beyond count_ by an earlier rounded-up read are used first. For example, with
  // count_ 7, 16 bytes held and fill(5), nothing is read and count_ becomes 12.
  int need = n - (bytes_.size() - count_);
  if (need <= 0) {
    count_ += n;
    return;
  }
  // Rounds up to whole cipher blocks, so a need of 9 reads 16.
  need = (need + 15) & ~15;
  const int start = bytes_.size();
  bytes_.grow(need);
  const int got = archive_.read(bytes_.data() + start, need);
  // Only whole cipher blocks that were read are kept: a block cut short by
  // the end of the file cannot be decrypted.
  const int whole = got > 0 ? got & ~15 : 0;
  bytes_.resize(start + whole);
  if (got <= 0) return;
  cipher_->decryptBlocks(bytes_.data() + start, whole);
  count_ += n;
  // With a short last read, n can exceed what was kept.
  if (count_ > bytes_.size()) count_ = bytes_.size();
}

bool HeaderBuffer::take(int n) {
  // Compares against count_ - n rather than adding n to cursor_.
  if (n < 0 || cursor_ > count_ - n) {
    overrun_ = true;
    return false;
  }
  return true;
}

uint8_t HeaderBuffer::getByte() {
  if (!take(1)) {
    // The cursor still moves, so later reads also fall past the end and read zero.
    cursor_ += 1;
    return 0;
  }
  return bytes_[cursor_++];
}

// Values wholly inside the delivered bytes are read at once; the byte-wise
// forms below them handle a value cut short.
uint16_t HeaderBuffer::getWord() {
  if (cursor_ <= count_ - 2) {
    const uint8_t* at = bytes_.data() + cursor_;
    cursor_ += 2;
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
  }
  // Two statements, so the low byte is surely taken first.
  const uint16_t low = getByte();
  return static_cast<uint16_t>(low | (getByte() << 8));
}

uint32_t HeaderBuffer::getDword() {
  if (cursor_ <= count_ - 4) {
    const uint8_t* at = bytes_.data() + cursor_;
    cursor_ += 4;
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
  }
  const uint32_t low = getWord();
  return low | (static_cast<uint32_t>(getWord()) << 16);
}

void HeaderBuffer::getBytes(void* destination, int n) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  if (n > 0 && cursor_ <= count_ - n) {
    copyMemory(out, bytes_.data() + cursor_, static_cast<size_t>(n));
    cursor_ += n;
    return;
  }
  for (int i = 0; i < n; i++) out[i] = getByte();
}

void HeaderBuffer::skip(int n) {
  take(n);
  cursor_ += n;
}

uint32_t HeaderBuffer::parsedCrc(bool parsedOnly) const {
  if (count_ <= 2) return kCrcInitial;
  int end = parsedOnly ? cursor_ : count_;
  if (end > count_) end = count_;
  if (end <= 2) return kCrcInitial;
  // Recomputed only when the end differs from the cached one.
  if (end != crcEnd_) {
    crcValue_ = crc32Update(kCrcInitial, bytes_.data() + 2, static_cast<size_t>(end - 2));
    crcEnd_ = end;
  }
  return crcValue_;
}
