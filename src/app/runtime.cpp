// What a C/C++ run-time library would otherwise provide: the entry point,
// the memory routines the compiler may call, and the C++ support hooks.
#include <windows.h>

#include "common/memory.h"

int sfxMain();

extern "C" {

// The compiler turns loops and aggregate copies into calls to these; they
// must not be turned back into calls to themselves.
#define VOK_PLAIN_LOOPS __attribute__((optimize("no-tree-loop-distribute-patterns")))

VOK_PLAIN_LOOPS void* memset(void* destination, int value, size_t count) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  while (count--) *out++ = static_cast<uint8_t>(value);
  return destination;
}

VOK_PLAIN_LOOPS void* memcpy(void* destination, const void* source, size_t count) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  const uint8_t* in = static_cast<const uint8_t*>(source);
  while (count--) *out++ = *in++;
  return destination;
}

VOK_PLAIN_LOOPS void* memmove(void* destination, const void* source, size_t count) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  const uint8_t* in = static_cast<const uint8_t*>(source);
  if (in > out) {
    while (count--) *out++ = *in++;
  } else {
    while (count--) out[count] = in[count];
  }
  return destination;
}

VOK_PLAIN_LOOPS int memcmp(const void* a, const void* b, size_t count) {
  const uint8_t* left = static_cast<const uint8_t*>(a);
  const uint8_t* right = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < count; i++)
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  return 0;
}

VOK_PLAIN_LOOPS size_t strlen(const char* text) {
  size_t length = 0;
  while (text[length] != 0) length++;
  return length;
}

void __cxa_pure_virtual() { ExitProcess(2); }

// The process entry: the name the linker looks for in a GUI program.
void WinMainCRTStartup() { ExitProcess(static_cast<UINT>(sfxMain())); }

}  // extern "C"

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { release(pointer); }
