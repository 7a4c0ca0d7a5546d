// Local calendar times become file times exactly as mktime alone would make
// them, in zones with daylight saving, half-hour shifts and a skipped day,
// for the hours a shift repeats or skips too: there the answer depends on
// the calls before, so whole sequences are compared.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "os/os.h"

namespace {

const int64_t kUnixEpochSeconds = 11644473600LL;
const uint64_t kTicksPerSecond = 10000000;

struct Local {
  uint32_t year, month, day, hour, minute, second;
};

int64_t byMktime(const Local& local) {
  tm fields = tm();
  fields.tm_year = static_cast<int>(local.year) - 1900;
  fields.tm_mon = static_cast<int>(local.month) - 1;
  fields.tm_mday = static_cast<int>(local.day);
  fields.tm_hour = static_cast<int>(local.hour);
  fields.tm_min = static_cast<int>(local.minute);
  fields.tm_sec = static_cast<int>(local.second);
  fields.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&fields));
}

int64_t byFileTime(const Local& local) {
  os::CalendarTime calendar = {};
  calendar.year = local.year;
  calendar.month = local.month;
  calendar.day = local.day;
  calendar.hour = local.hour;
  calendar.minute = local.minute;
  calendar.second = local.second;
  os::FileTime time = 0;
  if (!os::fileTimeOfLocal(calendar, 0, &time)) return -1;
  return static_cast<int64_t>(time / kTicksPerSecond) - kUnixEpochSeconds;
}

class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    const char* old = getenv("TZ");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (hadOld_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool hadOld_;
  std::string old_;
};

TEST(LocalTimes, SameAnswersAsMktimeAcrossShifts) {
  const struct {
    const char* zone;
    std::vector<Local> times;  // in this order, after a plain winter noon
  } cases[] = {
      {"Europe/Berlin",
       {{2021, 7, 1, 12, 0, 0}, {2021, 10, 31, 2, 30, 0}, {2021, 3, 28, 2, 30, 0}, {2021, 1, 5, 8, 0, 0},
        {2021, 10, 31, 2, 30, 0}, {2021, 3, 28, 2, 30, 0}, {2021, 10, 31, 2, 59, 59}, {2021, 10, 31, 3, 0, 0},
        {2021, 10, 31, 1, 59, 59}, {1980, 1, 1, 0, 0, 0}, {2107, 12, 31, 23, 59, 58}, {1601, 1, 2, 0, 0, 0}}},
      {"America/New_York",
       {{2022, 3, 13, 2, 30, 0}, {2022, 11, 6, 1, 30, 0}, {2022, 6, 1, 0, 0, 0}, {2022, 11, 6, 1, 30, 0},
        {2022, 3, 13, 3, 0, 0}, {2022, 3, 13, 1, 59, 59}}},
      // Daylight saving of half an hour.
      {"Australia/Lord_Howe",
       {{2021, 4, 4, 1, 45, 0}, {2021, 10, 3, 2, 15, 0}, {2021, 12, 1, 1, 45, 0}, {2021, 4, 4, 1, 45, 0}}},
      // 2011-12-30 did not happen there.
      {"Pacific/Apia", {{2011, 12, 30, 12, 0, 0}, {2011, 12, 29, 12, 0, 0}, {2011, 12, 31, 12, 0, 0}}},
      // Local mean time with seconds in its offset, until 1937.
      {"Europe/Amsterdam", {{1937, 7, 1, 0, 0, 10}, {1937, 6, 30, 23, 59, 50}, {1900, 1, 1, 0, 0, 0}}},
      {"UTC", {{2024, 2, 29, 23, 59, 59}, {1970, 1, 1, 0, 0, 0}}},
  };
  const Local anchor = {2020, 1, 15, 12, 0, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const TimeZone zone(c.zone);
    std::vector<int64_t> expected;
    byMktime(anchor);
    for (const Local& time : c.times) expected.push_back(byMktime(time));
    // mktime keeps the offset of its last answer; the anchor sets it alike
    // for both sequences.
    byMktime(anchor);
    byFileTime(anchor);
    std::vector<int64_t> actual;
    for (const Local& time : c.times) actual.push_back(byFileTime(time));
    EXPECT_EQ(actual, expected);
  }
}

}  // namespace

#endif  // _WIN32
