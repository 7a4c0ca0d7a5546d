/*
 * Thin Win32 wrappers for heap and page memory, process exit, the tick count, the NT-family test
 * and the last error.
 */
#include <windows.h>

#include "os/os.h"

namespace os {

void* heapAllocate(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void* heapReallocate(void* pointer, size_t size) { return HeapReAlloc(GetProcessHeap(), 0, pointer, size); }
void heapRelease(void* pointer) { HeapFree(GetProcessHeap(), 0, pointer); }
// Large pages need a privilege that installers do not hold.
void* heapAllocateLarge(size_t size) { return heapAllocate(size); }

void* pagesAllocateZeroed(size_t size) {
  // Committed pages come from the system already zero-filled.
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// MEM_RELEASE frees the whole reservation and takes a size of 0, so size is not used.
void pagesRelease(void* pointer, size_t /*size*/) { VirtualFree(pointer, 0, MEM_RELEASE); }

void exitProcess(int code) { ExitProcess(static_cast<UINT>(code)); }

// Milliseconds since boot; the value wraps after about 49.7 days.
uint32_t tickCount() { return GetTickCount(); }

bool isNtFamily() {
  static int platform = -1;  // asked once
  if (platform < 0) {
    OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // If GetVersionExA fails, 0 is stored and the system counts as not NT; the static caches the
    // answer after the first call.
    platform = GetVersionExA(&info) ? static_cast<int>(info.dwPlatformId) : 0;
#pragma GCC diagnostic pop
  }
  return platform == VER_PLATFORM_WIN32_NT;
}

uint32_t lastError() { return GetLastError(); }
void setLastError(uint32_t value) { SetLastError(value); }

}  // namespace os
