#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "os/os.h"

namespace os {

void* heapAllocate(size_t size) { return malloc(size == 0 ? 1 : size); }
void* heapReallocate(void* pointer, size_t size) { return realloc(pointer, size == 0 ? 1 : size); }
void heapRelease(void* pointer) { free(pointer); }

void* heapAllocateLarge(size_t size) {
  const size_t kHugePage = size_t(2) << 20;
  if (size < kHugePage) return heapAllocate(size);
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, size) != 0) return nullptr;
  // Advice only: without huge pages the block works the same.
  madvise(block, size & ~(kHugePage - 1), MADV_HUGEPAGE);
  return block;
}

void* pagesAllocateZeroed(size_t size) {
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void pagesRelease(void* pointer, size_t size) { munmap(pointer, size); }

void exitProcess(int code) {
  fflush(nullptr);
  _exit(code);
}

uint32_t tickCount() {
  timespec now;
  // The decoder asks on every packed read and unpacked write, several
  // times per small file, to throttle its 100 ms checks. The coarse clock
  // (a few milliseconds' resolution, plenty for that) is read from memory
  // the kernel shares, without the time-stamp counter and its conversion.
#ifdef CLOCK_MONOTONIC_COARSE
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
#else
  clock_gettime(CLOCK_MONOTONIC, &now);
#endif
  return static_cast<uint32_t>(now.tv_sec * 1000u + now.tv_nsec / 1000000);
}

bool isNtFamily() { return true; }
uint32_t lastError() { return static_cast<uint32_t>(errno); }
void setLastError(uint32_t value) { errno = static_cast<int>(value); }

}  // namespace os
