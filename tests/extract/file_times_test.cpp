/*
 * Tests the time handling of extraction. TimeRecord converts to and from DOS times and file times
 * with range checks, DiskFile applies times and attributes to a file it holds, and setFolderTimes
 * applies them to a folder. Results are read back through findOne, and expectSameTime compares the
 * seven calendar fields, leaving weekDay and yearDay to be checked separately. An unset TimeRecord
 * or a null pointer leaves the matching time untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "archive/disk_file.h"
#include "archive/time_conversion.h"
#include "archive/time_record.h"
#include "extract/file_finder.h"
#include "extract/file_system.h"
#include "extract/folder_times.h"
#include "support/temp_folder.h"

namespace {

// The week and year days keep their defaults.
TimeRecord makeTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second,
                    uint32_t fraction = 0) {
  TimeRecord time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  time.fraction = fraction;
  return time;
}

void expectSameTime(const TimeRecord& actual, const TimeRecord& expected) {
  EXPECT_EQ(actual.year, expected.year);
  EXPECT_EQ(actual.month, expected.month);
  EXPECT_EQ(actual.day, expected.day);
  EXPECT_EQ(actual.hour, expected.hour);
  EXPECT_EQ(actual.minute, expected.minute);
  EXPECT_EQ(actual.second, expected.second);
  EXPECT_EQ(actual.fraction, expected.fraction);
}

// DOS times pack, from the top bits down, year minus 1980, month, day, hour, minute and half the
// seconds. A year field of 41 gives 2021 and a seconds field of 1 gives 2 seconds; 127 and 29 give
// 2107 and 58. fromDosTime zeroes the preset fraction of 123 but keeps the week day.
TEST(TimeRecords, DosTimesRoundTrip) {
  struct Case {
    uint32_t dosTime;
    TimeRecord expected;
  };
  // 0x00210000 is month 1 shifted by 21 plus day 1 shifted by 16, with a year field of 0, which is
  // 1 January 1980 at midnight.
  const Case cases[] = {
      {0x00210000, makeTime(1980, 1, 1, 0, 0, 0)},
      {(41u << 25) | (6u << 21) | (15u << 16) | (2u << 11) | (0u << 5) | 1u, makeTime(2021, 6, 15, 2, 0, 2)},
      {(127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u, makeTime(2107, 12, 31, 23, 59, 58)},
  };
  for (const Case& c : cases) {
    TimeRecord time;
    time.fraction = 123;
    time.weekDay = 4;
    time.fromDosTime(c.dosTime);
    expectSameTime(time, c.expected);
    EXPECT_EQ(time.weekDay, 4u) << "left as it was";
    EXPECT_EQ(time.dosTimeOf(), c.dosTime);
  }
}

// Week days count from Sunday as 0, and year days count from 1 January as 0. So 1 March 2024 is
// day 31 + 29 = 60 and a Friday, 5, and 4 July 1900 is day 31+28+31+30+31+30+3 = 184.
TEST(TimeRecords, FileTimesRoundTripWithTheirWeekAndYearDays) {
  struct Case {
    TimeRecord time;
    uint32_t weekDay;
    uint32_t yearDay;
  };
  const Case cases[] = {
      {makeTime(2024, 3, 1, 12, 30, 15, 1234567), 5, 60},  // leap year: February counts 29 days
      {makeTime(2023, 3, 1, 12, 0, 0, 0), 3, 59},
      {makeTime(2000, 12, 31, 11, 59, 59, 9999999), 0, 365},
      {makeTime(1900, 7, 4, 10, 0, 0, 1), 3, 184},  // 1900 is no leap year
      {makeTime(1980, 1, 1, 13, 0, 0, 5000000), 2, 0},
  };
  for (const Case& c : cases) {
    os::FileTime fileTime = 0;
    ASSERT_TRUE(toFileTime(c.time, &fileTime)) << c.time.year;
    TimeRecord back;
    fromFileTime(back, fileTime);
    expectSameTime(back, c.time);
    EXPECT_EQ(back.weekDay, c.weekDay) << c.time.year;
    EXPECT_EQ(back.yearDay, c.yearDay) << c.time.year;
  }
}

TEST(TimeRecords, FractionsBeyondASecondCarryIntoTheNextSecond) {
  // The archive's 24-bit fraction can exceed a second.
  os::FileTime whole = 0, carried = 0;
  ASSERT_TRUE(toFileTime(makeTime(2020, 5, 5, 12, 0, 0), &whole));
  ASSERT_TRUE(toFileTime(makeTime(2020, 5, 5, 12, 0, 0, 0xFFFFFF), &carried));
  // The two file times differ by exactly the fraction, so the fraction is added in file-time units
  // and anything past a second simply carries.
  EXPECT_EQ(carried - whole, 0xFFFFFFu);
}

// Year 0, months 0 and 13, 29 February 2021, 31 April, day 0, hour 24, minute 60 and second 62 are
// all rejected. A year of 65536 + 2020 would become a valid 2020 if cut to 16 bits, yet it must
// fail.
TEST(TimeRecords, FieldsOutOfRangeGiveNoFileTime) {
  const TimeRecord cases[] = {
      makeTime(0, 1, 1, 0, 0, 0),      makeTime(2020, 13, 1, 0, 0, 0), makeTime(2020, 0, 1, 0, 0, 0),
      makeTime(2021, 2, 29, 0, 0, 0),  makeTime(2020, 4, 31, 0, 0, 0), makeTime(2020, 1, 0, 0, 0, 0),
      makeTime(2020, 1, 1, 24, 0, 0),  makeTime(2020, 1, 1, 0, 60, 0), makeTime(2020, 1, 1, 0, 0, 62),
      makeTime(65536 + 2020, 1, 1, 0, 0, 0),
  };
  for (const TimeRecord& time : cases) {
    os::FileTime fileTime = 0;
    EXPECT_FALSE(toFileTime(time, &fileTime)) << time.year << "-" << time.month << "-" << time.day << " "
                                              << time.hour << ":" << time.minute << ":" << time.second;
  }
}

using FileTimes = TempFolderTest;

TEST_F(FileTimes, ModificationTimeWithExtraSecondAndFractionReachesTheFile) {
  // dosTime 2:00:02, then the extended time's extra second and the fraction
  // bytes 5E 86 8E.
  TimeRecord modified;
  // A seconds field of 1 means 2 seconds, and adding 1 gives the 2:00:03 checked below.
  modified.fromDosTime((41u << 25) | (6u << 21) | (15u << 16) | (2u << 11) | 1u);
  modified.second += 1;
  modified.fraction = 0x8E865E;
  TimeRecord accessed = makeTime(2019, 1, 2, 3, 4, 5);
  TimeRecord unset;
  const std::string name = at("timed.txt");
  {
    DiskFile file;
    ASSERT_TRUE(file.create(name.c_str(), nullptr));
    file.write("data", 4);
    // The access time is set first on its own, so the next call, which passes none, must leave it
    // as it is.
    ASSERT_TRUE(file.setTimes(nullptr, nullptr, &accessed));
    // Missing and unset times leave the file's times alone.
    ASSERT_TRUE(file.setTimes(&modified, &unset, nullptr));
    ASSERT_TRUE(file.close());
  }
  FoundFile found;
  ASSERT_TRUE(findOne(name.c_str(), nullptr, &found));
  expectSameTime(found.modified, makeTime(2021, 6, 15, 2, 0, 3, 0x8E865E));
  expectSameTime(found.accessed, accessed);
  EXPECT_EQ(found.dosTime, modified.dosTimeOf());
}

TEST_F(FileTimes, ClosingWithTimesAndAttributesLeavesTheFileWithBoth) {
  // With the archive attribute, Windows takes the times and attributes in
  // one call on the handle; without it, the attributes follow the close by
  // name. Either way the data, the times given and the attributes arrive,
  // read-only included, and a time not given (or unset) stays as it was.
  struct Case {
    uint32_t attributes;
    bool withAccessed;
  };
  // The cases turn the archive and read-only bits on and off, and twice leave out the access time,
  // so the earlier one set below must survive.
  const Case cases[] = {{0x20, true}, {0x21, true}, {0x21, false}, {0x01, true}, {0x00, false}};
  const TimeRecord modified = makeTime(2024, 2, 29, 13, 37, 59, 1234567);
  const TimeRecord accessed = makeTime(2019, 1, 2, 3, 4, 5, 60);
  const TimeRecord earlier = makeTime(2001, 9, 8, 7, 6, 5);
  const TimeRecord unset;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.attributes << (c.withAccessed ? " with" : " without")
                                    << " access time");
    const std::string name = at("closed.txt");
    DiskFile file;
    ASSERT_TRUE(file.create(name.c_str(), nullptr));
    file.write("data", 4);
    ASSERT_TRUE(file.setTimes(nullptr, nullptr, &earlier));
    EXPECT_TRUE(file.closeWithTimesAndAttributes(&modified, &unset, c.withAccessed ? &accessed : nullptr,
                                                 c.attributes));
    EXPECT_FALSE(file.isOpen());
    FoundFile found;
    ASSERT_TRUE(findOne(name.c_str(), nullptr, &found));
    expectSameTime(found.modified, modified);
    expectSameTime(found.accessed, c.withAccessed ? accessed : earlier);
    EXPECT_EQ(found.size, 4u);
    EXPECT_EQ(getAttributes(name.c_str(), nullptr) & 0x01, c.attributes & 0x01);
    // Read-only is cleared so the delete can succeed and the next case can reuse the name.
    setAttributes(name.c_str(), nullptr, 0x20);
    ASSERT_TRUE(os::deleteFile(name.c_str(), nullptr));
  }
}

// Without create() there is no file, so setting times fails.
TEST_F(FileTimes, SetTimesNeedsAnOpenFile) {
  DiskFile file;
  const TimeRecord time = makeTime(2020, 1, 1, 0, 0, 0);
  EXPECT_FALSE(file.setTimes(&time, nullptr, nullptr));
}

// The folder is made read-only with 0x11, and its attributes must read the same after its time is
// set.
TEST_F(FileTimes, ReadOnlyFolderGetsItsTimeAndKeepsItsAttributes) {
  const std::string name = at("folder");
  ASSERT_EQ(makeFolder(name.c_str(), nullptr, 0x11), kFolderCreated);
  const uint32_t before = getAttributes(name.c_str(), nullptr);
  const TimeRecord modified = makeTime(2010, 8, 9, 10, 11, 12, 1000000);
  setFolderTimes(name.c_str(), &modified, nullptr, nullptr);
  FoundFile found;
  ASSERT_TRUE(findOne(name.c_str(), nullptr, &found));
  expectSameTime(found.modified, modified);
  EXPECT_EQ(getAttributes(name.c_str(), nullptr), before);

  // Unset times change nothing; a missing folder is no failure to report.
  const TimeRecord unset;
  setFolderTimes(name.c_str(), &unset, nullptr, nullptr);
  ASSERT_TRUE(findOne(name.c_str(), nullptr, &found));
  expectSameTime(found.modified, modified);
  setFolderTimes(at("missing").c_str(), &modified, nullptr, nullptr);
  EXPECT_FALSE(fileExists(at("missing").c_str(), nullptr));
#ifdef _WIN32
  // The times were checked above; whether the read-only bit was cleared and
  // set back around them shows only where a folder keeps that bit.
  if ((before & 0x01) == 0) GTEST_SKIP() << "this system keeps no read-only attribute on folders (Wine)";
#endif
}

}  // namespace
