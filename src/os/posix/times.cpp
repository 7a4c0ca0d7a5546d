// File times and local calendar times on POSIX: futimens / utimensat, and
// localtime_r / mktime, which apply the time zone's rules for the date in
// question. Linux keeps no creation time that could be set, so a creation
// time is ignored.
//
// mktime looks at the time-zone file again on every call (a system call
// per extracted file), localtime_r only once. mktime first tries the
// offset its previous call found and takes that answer when the local
// time it gives has the fields asked for; fileTimeOfLocal makes the same
// first try through localtime_r and calls mktime only when it fails. Both
// keep the same previous offset (nothing else here calls mktime), so every
// answer is the one mktime alone would give, the hours that daylight
// saving repeats or skips included.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include "os/os.h"
#include "os/posix/file_time.h"
#include "os/posix/system_name.h"

namespace os {
namespace {

void fillTimes(timespec* times, const FileTime* accessed, const FileTime* modified) {
  times[0].tv_sec = times[1].tv_sec = 0;
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  if (accessed != nullptr) times[0] = timespecOf(*accessed);
  if (modified != nullptr) times[1] = timespecOf(*modified);
}

bool isLeapYear(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

uint32_t daysInMonth(uint32_t year, uint32_t month) {
  static const uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

// Days from 1970-01-01 to the date, proleptic Gregorian calendar.
int64_t daysSinceEpoch(int64_t year, int64_t month, int64_t day) {
  // Counting from March puts the leap day at the end of a counted year.
  if (month <= 2) year--;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The local time read as if it were UTC.
int64_t secondsAsUtc(const CalendarTime& local) {
  return daysSinceEpoch(local.year, local.month, local.day) * 86400 + local.hour * 3600 + local.minute * 60 +
         local.second;
}

// The answer minus the fields read as UTC, of this thread's last mktime.
thread_local bool haveLastOffset = false;
thread_local int64_t lastOffset = 0;

// mktime's first try: the previous offset, when the local time it gives
// has the fields asked for.
bool previousOffsetFits(const CalendarTime& local, int64_t asUtc, time_t* seconds) {
  if (!haveLastOffset) return false;
  const time_t guess = static_cast<time_t>(asUtc + lastOffset);
  tm fields;
  if (localtime_r(&guess, &fields) == nullptr) return false;
  if (fields.tm_year + 1900 != static_cast<int>(local.year) || fields.tm_mon + 1 != static_cast<int>(local.month) ||
      fields.tm_mday != static_cast<int>(local.day) || fields.tm_hour != static_cast<int>(local.hour) ||
      fields.tm_min != static_cast<int>(local.minute) || fields.tm_sec != static_cast<int>(local.second))
    return false;
  *seconds = guess;
  return true;
}

}  // namespace

bool setFileTimes(FileHandle file, const FileTime*, const FileTime* accessed, const FileTime* modified) {
  timespec times[2];
  fillTimes(times, accessed, modified);
  return futimens(static_cast<int>(file), times) == 0;
}

bool setFolderFileTimes(const char* name, const FileTime*, const FileTime* accessed, const FileTime* modified) {
  const SystemPath path(name, nullptr);
  timespec times[2];
  fillTimes(times, accessed, modified);
  return path.ok() && utimensat(path.folder(), path.leaf(), times, path.atFlag()) == 0;
}

bool localTimeOf(FileTime time, CalendarTime* local, uint32_t* fraction) {
  const timespec point = timespecOf(time);
  tm fields;
  if (localtime_r(&point.tv_sec, &fields) == nullptr) return false;
  local->year = static_cast<uint32_t>(fields.tm_year + 1900);
  local->month = static_cast<uint32_t>(fields.tm_mon + 1);
  local->day = static_cast<uint32_t>(fields.tm_mday);
  local->hour = static_cast<uint32_t>(fields.tm_hour);
  local->minute = static_cast<uint32_t>(fields.tm_min);
  // A leap second shows as 59, as Windows has none.
  local->second = static_cast<uint32_t>(fields.tm_sec > 59 ? 59 : fields.tm_sec);
  local->weekDay = static_cast<uint32_t>(fields.tm_wday);
  *fraction = static_cast<uint32_t>(time % kTicksPerSecond);
  return true;
}

bool fileTimeOfLocal(const CalendarTime& local, uint32_t fraction, FileTime* time) {
  // The ranges Windows accepts; mktime would roll other values over into
  // neighbouring dates.
  if (local.year < 1601 || local.year > 30827 || local.month < 1 || local.month > 12 || local.day < 1 ||
      local.day > daysInMonth(local.year, local.month) || local.hour > 23 || local.minute > 59 || local.second > 59)
    return false;
  const int64_t asUtc = secondsAsUtc(local);
  time_t seconds = 0;
  if (!previousOffsetFits(local, asUtc, &seconds)) {
    tm fields = tm();
    fields.tm_year = static_cast<int>(local.year) - 1900;
    fields.tm_mon = static_cast<int>(local.month) - 1;
    fields.tm_mday = static_cast<int>(local.day);
    fields.tm_hour = static_cast<int>(local.hour);
    fields.tm_min = static_cast<int>(local.minute);
    fields.tm_sec = static_cast<int>(local.second);
    fields.tm_isdst = -1;
    errno = 0;
    seconds = mktime(&fields);
    if (seconds == static_cast<time_t>(-1) && errno != 0) return false;
    haveLastOffset = true;
    lastOffset = static_cast<int64_t>(seconds) - asUtc;
  }
  if (seconds < -kUnixEpochSeconds) return false;
  *time = static_cast<FileTime>(seconds + kUnixEpochSeconds) * kTicksPerSecond + fraction;
  return true;
}

}  // namespace os
