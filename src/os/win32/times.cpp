// File times and their local calendar form. The local conversions are the
// system's FileTimeToLocalFileTime / LocalFileTimeToFileTime, which apply the
// time zone's present bias.
#include <windows.h>

#include "os/os.h"

namespace os {
namespace {

FILETIME toFileTime(FileTime time) {
  FILETIME result;
  result.dwLowDateTime = static_cast<DWORD>(time);
  result.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return result;
}

FileTime fromFileTime(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Converts the times that are given; returns the pointer SetFileTime takes.
const FILETIME* optional(const FileTime* time, FILETIME* storage) {
  if (time == nullptr) return nullptr;
  *storage = toFileTime(*time);
  return storage;
}

bool setTimes(HANDLE handle, const FileTime* created, const FileTime* accessed, const FileTime* modified) {
  FILETIME createdTime, accessedTime, modifiedTime;
  return SetFileTime(handle, optional(created, &createdTime), optional(accessed, &accessedTime),
                     optional(modified, &modifiedTime)) != 0;
}

bool isLeapYear(uint32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

}  // namespace

bool setFileTimes(FileHandle file, const FileTime* created, const FileTime* accessed, const FileTime* modified) {
  return setTimes(reinterpret_cast<HANDLE>(file), created, accessed, modified);
}

bool setFolderFileTimes(const char* name, const FileTime* created, const FileTime* accessed,
                        const FileTime* modified) {
  // Folders open only with backup semantics.
  const HANDLE folder = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  const bool done = setTimes(folder, created, accessed, modified);
  CloseHandle(folder);
  return done;
}

bool localTimeOf(FileTime time, CalendarTime* local, uint32_t* fraction) {
  const FILETIME utc = toFileTime(time);
  FILETIME localTime;
  SYSTEMTIME fields;
  if (!FileTimeToLocalFileTime(&utc, &localTime) || !FileTimeToSystemTime(&localTime, &fields)) return false;
  local->year = fields.wYear;
  local->month = fields.wMonth;
  local->day = fields.wDay;
  local->hour = fields.wHour;
  local->minute = fields.wMinute;
  local->second = fields.wSecond;
  local->weekDay = fields.wDayOfWeek;
  // What lies below the whole second: the milliseconds and the finer part.
  fields.wMilliseconds = 0;
  FILETIME whole;
  if (!SystemTimeToFileTime(&fields, &whole)) return false;
  *fraction = static_cast<uint32_t>(fromFileTime(localTime) - fromFileTime(whole));
  return true;
}

bool fileTimeOfLocal(const CalendarTime& local, uint32_t fraction, FileTime* time) {
  // Larger values would wrap in the 16-bit fields and pass as other dates.
  if (local.year > 0xFFFF || local.month > 0xFFFF || local.day > 0xFFFF || local.hour > 0xFFFF ||
      local.minute > 0xFFFF || local.second > 0xFFFF)
    return false;
  // Windows refuses a day past the end of its month; Wine lets 29 February
  // pass in every year, so the check is made here as well.
  if (local.month == 2 && local.day == 29 && !isLeapYear(local.year)) return false;
  SYSTEMTIME fields;
  fields.wYear = static_cast<WORD>(local.year);
  fields.wMonth = static_cast<WORD>(local.month);
  fields.wDayOfWeek = 0;
  fields.wDay = static_cast<WORD>(local.day);
  fields.wHour = static_cast<WORD>(local.hour);
  fields.wMinute = static_cast<WORD>(local.minute);
  fields.wSecond = static_cast<WORD>(local.second);
  fields.wMilliseconds = 0;
  FILETIME whole;
  if (!SystemTimeToFileTime(&fields, &whole)) return false;
  const FILETIME localTime = toFileTime(fromFileTime(whole) + fraction);
  FILETIME utc;
  if (!LocalFileTimeToFileTime(&localTime, &utc)) return false;
  *time = fromFileTime(utc);
  return true;
}

}  // namespace os
