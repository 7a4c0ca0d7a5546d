/*
 * Converts between TimeRecord and system file times through the os layer's local-time calls,
 * counting the day of the year from a table of month lengths.
 */
#include "archive/time_conversion.h"

namespace {

const uint32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool isLeapYear(uint32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

}  // namespace

void fromFileTime(TimeRecord& record, os::FileTime time) {
  os::CalendarTime local;
  uint32_t fraction = 0;
  if (!os::localTimeOf(time, &local, &fraction)) {
    record.clear();
    return;
  }
  record.year = local.year;
  record.month = local.month;
  record.day = local.day;
  record.hour = local.hour;
  record.minute = local.minute;
  record.second = local.second;
  record.weekDay = local.weekDay;
  record.fraction = fraction;
  // For example, 1 March of a leap year gives 0 + 31 + 28, plus 1 for the leap day, which is 60.
  uint32_t yearDay = local.day - 1;
  for (uint32_t month = 1; month < local.month && month <= 12; month++) yearDay += kMonthDays[month - 1];
  if (local.month > 2 && isLeapYear(local.year)) yearDay++;
  record.yearDay = yearDay;
}

bool toFileTime(const TimeRecord& record, os::FileTime* time) {
  os::CalendarTime local;
  local.year = record.year;
  local.month = record.month;
  local.day = record.day;
  local.hour = record.hour;
  local.minute = record.minute;
  local.second = record.second;
  // Set to 0 because the record carries a week day only after fromFileTime.
  local.weekDay = 0;
  return os::fileTimeOfLocal(local, record.fraction, time);
}
