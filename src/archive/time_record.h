// A point in local time as the archive and the directory search carry it,
// with a sub-second fraction in 100 ns units.
#pragma once

#include "common/types.h"

struct TimeRecord {
  uint32_t year = 0;  // 0: not set, never applied
  uint32_t month = 0;
  uint32_t day = 0;
  uint32_t hour = 0;
  uint32_t minute = 0;
  uint32_t second = 0;
  uint32_t fraction = 0;  // 100 ns units, 0..9,999,999
  uint32_t weekDay = 0;   // 0 is Sunday; only from a system file time
  uint32_t yearDay = 0;   // from 0; only from a system file time

  bool isSet() const { return year != 0; }
  void clear() { year = 0; }
  // DOS time: bits 0-4 seconds/2, 5-10 minutes, 11-15 hours, 16-20 day,
  // 21-24 month, 25-31 years since 1980. Leaves weekDay and yearDay alone.
  void fromDosTime(uint32_t dosTime) {
    second = (dosTime & 0x1F) * 2;
    minute = (dosTime >> 5) & 0x3F;
    hour = (dosTime >> 11) & 0x1F;
    day = (dosTime >> 16) & 0x1F;
    month = (dosTime >> 21) & 0x0F;
    year = (dosTime >> 25) + 1980;
    fraction = 0;
  }
  uint32_t dosTimeOf() const {
    return (second / 2) | (minute << 5) | (hour << 11) | (day << 16) | (month << 21) | ((year - 1980) << 25);
  }
};
