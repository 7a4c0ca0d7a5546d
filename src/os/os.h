// The thin platform layer under the core. os/win32 implements it with the
// Win32 API (and is what the stub runs on); os/posix implements it for the
// native Linux build, where names are UTF-8 and the OEM code page is 437.
#pragma once

#include <stdarg.h>

#include "common/types.h"

namespace os {

// Process.
void* heapAllocate(size_t size);
void* heapReallocate(void* pointer, size_t size);
void heapRelease(void* pointer);
[[noreturn]] void exitProcess(int code);
uint32_t tickCount();
// True on the NT family (wide file calls available). Always true on POSIX.
bool isNtFamily();
// The thread's last error value, saved and restored around reports.
uint32_t lastError();
void setLastError(uint32_t value);

// Text. Formatting follows the platform formatter, at most 1024 characters
// including the terminator.
int formatTextV(char* buffer, const char* format, va_list arguments);
// Case-insensitive comparison in the user's locale; a length of -1 means
// up to the terminator. Negative, 0 or positive.
int compareNoCase(const char* a, int lengthA, const char* b, int lengthB);
char upperOemChar(char character);
// Lead-byte test of the ANSI code page, and whether it has multibyte
// characters at all.
bool isAnsiLeadByte(uint8_t byte);
bool ansiIsMultiByte();
// Code-page conversions; false when the result does not fit.
bool ansiToWide(const char* text, WideChar* out, int capacity);
bool wideToAnsi(const WideChar* text, char* out, int capacity);
// OEM <-> ANSI conversion of an 8-bit text (out may equal text on Windows;
// on POSIX the result can be longer, so capacity bounds it).
void oemToAnsi(const char* text, char* out, int capacity);
void ansiToOem(const char* text, char* out, int capacity);

// Files. A handle is an opaque value; kInvalidFile means none.
typedef intptr_t FileHandle;
const FileHandle kInvalidFile = -1;

enum SeekOrigin { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

// Uses the wide name when it is given, not empty and the system is of the
// NT family; otherwise the narrow name.
FileHandle openFile(const char* name, const WideChar* wideName, bool writable, bool shareWrite);
FileHandle createFile(const char* name, const WideChar* wideName);
// Bytes read, 0 at the end, -1 on failure.
int readFile(FileHandle file, void* buffer, int count);
// True when all bytes were written; `written` gets what was.
bool writeFile(FileHandle file, const void* buffer, int count, int* written);
// Moves the pointer; false on failure. `position` gets the new position.
bool seekFile(FileHandle file, int64_t offset, int origin, int64_t* position);
bool closeFile(FileHandle file);
bool truncateFile(FileHandle file);
// A character device or a pipe.
bool isDevice(FileHandle file);
bool deleteFile(const char* name, const WideChar* wideName);

}  // namespace os
