// A table of 32-bit values read and written at random over many MiB (the
// match finder's hash heads and tree links). Kept in huge pages where the
// system offers them: with 4 KiB pages nearly every access would also miss
// the address translation cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "common/memory.h"

class LargeTable {
 public:
  LargeTable() = default;
  LargeTable(const LargeTable&) = delete;
  LargeTable& operator=(const LargeTable&) = delete;
  ~LargeTable() { release(values_); }

  // Makes the table `count` values long, each `value`.
  void assign(size_t count, uint32_t value) {
    if (count != count_) {
      release(values_);
      values_ = nullptr;
      count_ = 0;
      values_ = static_cast<uint32_t*>(allocateLarge(count * sizeof(uint32_t)));
      if (values_ == nullptr) throw std::bad_alloc();
      count_ = count;
    }
    for (size_t i = 0; i < count; i++) values_[i] = value;
  }
  uint32_t& operator[](size_t i) { return values_[i]; }
  const uint32_t& operator[](size_t i) const { return values_[i]; }

 private:
  uint32_t* values_ = nullptr;
  size_t count_ = 0;
};
