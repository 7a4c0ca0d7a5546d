/*
 * Tests the double-byte-aware scanning routines against a hand-built DbcsTable. In a double-byte
 * table, findChar, findLastChar and nextChar treat a lead byte and its trail as one character, so
 * a trail byte equal to the searched byte is never matched. A table without lead bytes steps one
 * byte at a time.
 */
#include "common/ansi_text.h"

#include <gtest/gtest.h>

#include "os/os.h"

namespace {

// Marks 0x81 to 0x9F as lead bytes, like a double-byte code page; the texts below use only 0x81.
DbcsTable doubleByteTable() {
  DbcsTable table = {};
  table.multiByte = true;
  for (int b = 0x81; b <= 0x9F; b++) table.leadByte[b] = true;
  return table;
}

TEST(DbcsScanning, StepsOverTheTrailByteOfDoubleByteCharacters) {
  const DbcsTable table = doubleByteTable();
  // 0x81 0x5C is one character whose trail byte looks like a backslash.
  const char text[] = "a\x81\\b\\c\x81\\";
  // Offsets 1-2 and 6-7 of "a\x81\\b\\c\x81\\" are pairs, so the only real backslash is at offset
  // 4, whether searched from the front or the back.
  EXPECT_EQ(findChar(table, text, '\\'), text + 4);
  EXPECT_EQ(findLastChar(table, text, '\\'), text + 4);
  EXPECT_EQ(nextChar(table, text + 1), text + 3);
  EXPECT_EQ(findChar(table, text, 'z'), nullptr);
  // Searching for 0 gives null rather than the terminator's address.
  EXPECT_EQ(findChar(table, text, 0), nullptr);
}

TEST(DbcsScanning, ALeadByteBeforeTheTerminatorStopsThere) {
  const DbcsTable table = doubleByteTable();
  const char text[] = "ab\x81";
  // A lead byte directly before the terminator advances one byte to the terminator, never past it.
  EXPECT_EQ(nextChar(table, text + 2), text + 3);
  EXPECT_EQ(findLastChar(table, text, 'b'), text + 1);
}

TEST(DbcsScanning, ASingleByteCodePageStepsOneByte) {
  DbcsTable table = {};
  const char text[] = "a\x81\\b";
  EXPECT_EQ(nextChar(table, text + 1), text + 2);
  EXPECT_EQ(findChar(table, text, '\\'), text + 2);
  // The table built for the running system agrees with the OS about whether the ANSI code page is
  // multi-byte.
  EXPECT_EQ(dbcsTable().multiByte, os::ansiIsMultiByte());
}

}  // namespace
