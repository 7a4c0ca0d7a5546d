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
// The same for a large block read at random (a model's memory): where the
// system allows, aligned and marked for huge pages, which spare most of the
// address translation misses. Released with heapRelease.
void* heapAllocateLarge(size_t size);
// Whole pages straight from the system, already zero: nothing is written
// (nor touched) until used, so a large block that is mostly never read
// costs no clearing. Null on failure; released with pagesRelease and the
// same size.
void* pagesAllocateZeroed(size_t size);
void pagesRelease(void* pointer, size_t size);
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

// Links beneath the current folder. The extraction turns following off for
// its run, as the archive decides every name under the destination and the
// destination may hold links that someone else planted: relative names are
// then walked from the current folder without following links (on Windows:
// reparse points) to folders on the way, which makes the call fail, and a
// link in the last component is the entry itself (replaced or deleted,
// never written through). Absolute names are not affected.
void followLinksUnderCurrentFolder(bool follow);

// Fills `buffer` from the system's source of random bytes; false when it
// cannot.
bool randomBytes(void* buffer, int count);

// Files. A handle is an opaque value; kInvalidFile means none.
typedef intptr_t FileHandle;
const FileHandle kInvalidFile = -1;

enum SeekOrigin { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

// Uses the wide name when it is given, not empty and the system is of the
// NT family; otherwise the narrow name.
FileHandle openFile(const char* name, const WideChar* wideName, bool writable, bool shareWrite);
FileHandle createFile(const char* name, const WideChar* wideName);
// Creates a file that did not exist: fails when anything stands under the
// name, a link included (which is not followed).
FileHandle createNewFile(const char* name, const WideChar* wideName);
// createNewFile() for the common case of an extraction: a name that nothing
// stands under yet, created without looking first. kInvalidFile whenever
// the name needs the caller's checks (anything under it, a folder on the
// way missing or not enterable); Windows always leaves the name to them, as
// devices and short-name aliases need those checks there. Files created one
// after another in one folder find the folder without walking to it again.
FileHandle createFileIfAbsent(const char* name, const WideChar* wideName);
// Renames `from` over `to`, replacing the file that stands there (a link
// is replaced itself, never its target). Fails when `to` is a folder.
bool replaceFile(const char* from, const WideChar* fromWide, const char* to, const WideChar* toWide);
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
// The same for what stands under a name (on Windows also a device name
// such as NUL); false when nothing does. Nothing is opened for reading.
bool namesDevice(const char* name, const WideChar* wideName);
bool deleteFile(const char* name, const WideChar* wideName);

// File times: 100 ns units since 1601-01-01 UTC, on every platform.
typedef uint64_t FileTime;
// Sets the times of an open file; a null time is left as it is.
bool setFileTimes(FileHandle file, const FileTime* created, const FileTime* accessed, const FileTime* modified);
// The same for a folder, by its 8-bit name. False when it cannot be opened.
bool setFolderFileTimes(const char* name, const FileTime* created, const FileTime* accessed,
                        const FileTime* modified);

// A broken-down local time.
struct CalendarTime {
  uint32_t year, month, day, hour, minute, second;
  uint32_t weekDay;  // 0 is Sunday
};
// The local calendar time of a file time, with the part below the second in
// 100 ns units.
bool localTimeOf(FileTime time, CalendarTime* local, uint32_t* fraction);
// The file time of a local calendar time plus a fraction in 100 ns units
// (the fraction may exceed a second). False for fields out of range.
bool fileTimeOfLocal(const CalendarTime& local, uint32_t fraction, FileTime* time);

// Attributes in the Windows form: 0x01 read-only, 0x10 folder, 0x20 archive.
const uint32_t kNoAttributes = 0xFFFFFFFF;
const uint32_t kAttributeReadOnly = 0x01;
const uint32_t kAttributeFolder = 0x10;
uint32_t getAttributes(const char* name, const WideChar* wideName);
bool setAttributes(const char* name, const WideChar* wideName, uint32_t attributes);
// The same through an open file's handle; false where the system cannot
// (Windows: closing a written file could set the archive attribute again,
// so attributes without it are set by name after closing; so are all on
// systems before Vista).
bool setOpenFileAttributes(FileHandle file, uint32_t attributes);
// setOpenFileAttributes() for a file that createFileIfAbsent() made and
// nothing has changed the attributes of since: on POSIX without asking for
// the permissions, which are those the folder gives a new file.
bool setNewFileAttributes(FileHandle file, uint32_t attributes);
// The times that are given (null: left as they are) and the attributes
// through an open file's handle in one call; false, having changed nothing,
// wherever setOpenFileAttributes would be false, and on systems without
// such a call.
bool setOpenFileTimesAndAttributes(FileHandle file, const FileTime* created, const FileTime* accessed,
                                   const FileTime* modified, uint32_t attributes);
// Creates one folder (its parent must exist).
bool createFolder(const char* name, const WideChar* wideName);
// The absolute form of an 8-bit path; false when it cannot be made or does
// not fit in `capacity`.
bool fullPath(const char* path, char* out, int capacity);
// Classes of the last error of a file call.
bool lastErrorIsNotFound();     // the file, or a folder on its path, is missing
bool lastErrorIsNoMoreFiles();  // a directory listing has ended

// Directory search. One entry as the system reports it: the name in the form
// of the search (`wide` tells which; the other form is empty).
struct FindData {
  bool wide;
  char name[kPathCapacity];
  WideChar nameW[kPathCapacity];
  char shortName[32];  // the 8.3 alias, empty when there is none
  WideChar shortNameW[16];
  uint64_t size;
  uint32_t attributes;
  FileTime created, accessed, modified;
};
typedef intptr_t FindHandle;
const FindHandle kInvalidFind = -1;
// Starts a search with the wide mask when it is given, not empty and the
// system is of the NT family, else with the narrow mask; fills the first
// entry. kInvalidFind on failure (see lastErrorIsNotFound).
FindHandle findFirst(const char* mask, const WideChar* maskW, FindData* data);
// The next entry, in the form the search was started with.
bool findNext(FindHandle search, FindData* data);
void findClose(FindHandle search);

}  // namespace os
