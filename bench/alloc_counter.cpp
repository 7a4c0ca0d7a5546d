// malloc, calloc, realloc and posix_memalign of the process are replaced by counting
// wrappers around glibc's own entry points; the core's allocate() ends in
// them, and so does operator new.
#include "alloc_counter.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {
bool counting = false;
AllocationCount counted;

void note(size_t size) {
  if (!counting) return;
  counted.calls++;
  counted.bytes += size;
  if (size > counted.largest) counted.largest = size;
}
}  // namespace

extern "C" {
void* malloc(size_t size) {
  note(size);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  note(count * size);
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  note(size);
  return __libc_realloc(pointer, size);
}
int posix_memalign(void** block, size_t alignment, size_t size) {
  note(size);
  *block = __libc_memalign(alignment, size);
  return *block != nullptr ? 0 : 12;  // ENOMEM
}
void free(void* pointer) { __libc_free(pointer); }
}

void startCountingAllocations() {
  counted = AllocationCount();
  counting = true;
}

AllocationCount stopCountingAllocations() {
  counting = false;
  return counted;
}
