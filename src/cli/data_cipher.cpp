/*
 * Buffers incoming bytes and encrypts only whole 16-byte blocks; the remainder waits in pending_
 * until more arrives or finish pads it with zeros.
 */
#include "cli/data_cipher.h"

namespace {
const size_t kBlock = 16;
}

DataCipher::DataCipher(const uint8_t key[16], const uint8_t iv[16]) { cipher_.init(key, iv); }

void DataCipher::feed(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out) {
  out.clear();
  pending_.insert(pending_.end(), bytes, bytes + count);
  // For example, 20 pending bytes give 16 encrypted now and 4 waiting.
  const size_t whole = pending_.size() / kBlock * kBlock;
  if (whole == 0) return;
  out.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
  cipher_.encryptBlocks(out.data(), out.size());
}

void DataCipher::finish(std::vector<uint8_t>& out) {
  out.clear();
  if (pending_.empty()) return;
  out = pending_;
  out.resize(kBlock, 0);
  pending_.clear();
  cipher_.encryptBlocks(out.data(), out.size());
}
