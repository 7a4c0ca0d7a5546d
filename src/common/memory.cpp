/*
 * Thin wrappers over the os layer's heap and page calls, plus the byte routines; release and
 * releaseZeroed ignore null.
 */
#include "common/memory.h"

#include "os/os.h"

void* allocate(size_t size) { return os::heapAllocate(size); }

void* allocateLarge(size_t size) { return os::heapAllocateLarge(size); }

void* allocateZeroed(size_t size) { return os::pagesAllocateZeroed(size); }

void releaseZeroed(void* pointer, size_t size) {
  if (pointer != nullptr) os::pagesRelease(pointer, size);
}

void* reallocate(void* pointer, size_t size) {
  // A null pointer goes to allocate, so a DynArray's first growth needs no separate path.
  if (pointer == nullptr) return allocate(size);
  return os::heapReallocate(pointer, size);
}

void release(void* pointer) {
  if (pointer != nullptr) os::heapRelease(pointer);
}

// The builtins compile to inline code or to memset/memcpy/memmove, which the
// stub's own start-up file provides.
void fillMemory(void* destination, int value, size_t count) {
  __builtin_memset(destination, value, count);
}

void copyMemory(void* destination, const void* source, size_t count) {
  __builtin_memcpy(destination, source, count);
}

void moveMemory(void* destination, const void* source, size_t count) {
  __builtin_memmove(destination, source, count);
}

void wipeMemory(void* destination, size_t count) {
  // The stores are volatile, so each zero is written even when the memory is freed right after.
  volatile uint8_t* out = static_cast<volatile uint8_t*>(destination);
  for (size_t i = 0; i < count; i++) out[i] = 0;
}
