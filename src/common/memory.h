// Heap allocation and the byte routines the stub needs without a run-time library.
#pragma once

#include <new>  // placement new only; header-only, no run-time library

#include "common/types.h"

// The process heap. All three return null on failure; the caller decides.
void* allocate(size_t size);
void* reallocate(void* pointer, size_t size);
void release(void* pointer);
// For a large block read at random (the PPMd model): the system may back
// it with huge pages. Null on failure; freed with release.
void* allocateLarge(size_t size);
// A large block that must read as zeros where never written, taken as
// fresh pages from the system: they come zeroed and are only touched when
// used. Null on failure; freed with releaseZeroed and the same size.
void* allocateZeroed(size_t size);
void releaseZeroed(void* pointer, size_t size);

void fillMemory(void* destination, int value, size_t count);
void copyMemory(void* destination, const void* source, size_t count);
// Overlap-safe copy.
void moveMemory(void* destination, const void* source, size_t count);
// Overwrites memory that held a secret; the compiler may not drop it.
void wipeMemory(void* destination, size_t count);

