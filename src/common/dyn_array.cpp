#include "common/dyn_array.h"

#include "common/error_state.h"

void* growArrayStorage(void* data, int elementSize, int* capacity, int needed) {
  // A size that wrapped around, or one whose byte count does not fit the
  // address space of a 32-bit process, can only fail.
  const int64_t maxElements = static_cast<int64_t>(0x7FFFFFFF) / elementSize;
  if (needed < 0 || needed > maxElements) outOfMemory();
  int64_t newCapacity = static_cast<int64_t>(*capacity) + *capacity / 4 + 32;
  if (newCapacity < needed) newCapacity = needed;
  if (newCapacity > maxElements) newCapacity = needed;
  void* grown = reallocate(data, static_cast<size_t>(elementSize) * static_cast<size_t>(newCapacity));
  if (grown == nullptr) outOfMemory();
  *capacity = static_cast<int>(newCapacity);
  return grown;
}

void* allocateArrayStorage(int bytes) {
  if (bytes < 0) outOfMemory();
  void* data = allocate(static_cast<size_t>(bytes));
  if (data == nullptr && bytes != 0) outOfMemory();
  return data;
}
