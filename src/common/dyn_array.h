// Growable array of plain elements (bytes, 16-bit units, integers).
#pragma once

#include "common/memory.h"
#include "common/types.h"

// Grows a buffer so that it holds at least `needed` elements: by a quarter of
// the old capacity plus 32, or to exactly `needed` when that is larger. Ends
// the process with "Not enough memory" when the heap refuses.
void* growArrayStorage(void* data, int elementSize, int* capacity, int needed);

template <typename T>
class DynArray {
 public:
  DynArray() : data_(nullptr), size_(0), capacity_(0) {}
  // A byte array of n elements; out of memory ends the process.
  explicit DynArray(int n);
  ~DynArray() { release(data_); }

  DynArray(const DynArray&) = delete;
  DynArray& operator=(const DynArray&) = delete;

  // Adds n elements (uninitialised) to the end.
  void grow(int n) {
    size_ += n;
    if (capacity_ < size_)
      data_ = static_cast<T*>(growArrayStorage(data_, sizeof(T), &capacity_, size_));
  }
  void resize(int n) {
    if (n <= capacity_) size_ = n;
    else grow(n - size_);
  }
  void reset() {
    release(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }
  void push(const T& value) {
    grow(1);
    data_[size_ - 1] = value;
  }
  // Appends n elements copied from `source`.
  void append(const T* source, int n) {
    if (n <= 0) return;
    grow(n);
    copyMemory(data_ + size_ - n, source, sizeof(T) * n);
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  int size() const { return size_; }
  int capacity() const { return capacity_; }
  T& operator[](int i) { return data_[i]; }
  const T& operator[](int i) const { return data_[i]; }

 private:
  T* data_;
  int size_;
  int capacity_;
};

void* allocateArrayStorage(int bytes);

template <typename T>
DynArray<T>::DynArray(int n) : data_(nullptr), size_(n), capacity_(n) {
  data_ = static_cast<T*>(allocateArrayStorage(n * static_cast<int>(sizeof(T))));
}
