// The sub-allocator: where blocks come from, in which order they are
// reused, and what happens when the units run out. The moment the model
// runs out of memory depends on all of it.
#include <gtest/gtest.h>

#include "unpack/ppmd_arena.h"
#include "unpack/ppmd_model.h"

namespace {

const uint32_t kUnit = PpmArena::kUnitSize;

TEST(PpmArenaTest, SizeClasses) {
  PpmArena arena;
  const int classes[] = {1, 2, 3, 4, 6, 8, 10, 12, 15, 18, 21, 24, 28, 32, 36, 40, 44, 48, 52,
                         56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124, 128};
  for (int i = 0; i < PpmArena::kIndexCount; i++) EXPECT_EQ(arena.indexToUnits(i), classes[i]);
  // The smallest class that holds n units.
  const int units[] = {1, 5, 7, 13, 25, 29, 128};
  const int index[] = {0, 4, 5, 8, 12, 13, 37};
  for (int i = 0; i < 7; i++) EXPECT_EQ(arena.unitsToIndex(units[i]), index[i]) << units[i];
}

TEST(PpmArenaTest, ModelStartLayout) {
  PpmModel model;
  model.start(6, 1 << 20);
  const PpmArena& arena = model.arena();
  // Seven eighths in whole units: 84 * (S / 96) bytes.
  EXPECT_EQ(arena.unitsStart, 131128u);
  // The root's 256 states take the lowest 128 units, the root the top one.
  EXPECT_EQ(arena.loUnit, 131128u + 128 * kUnit);
  EXPECT_EQ(arena.hiUnit, (1u << 20) - kUnit);
  EXPECT_EQ(arena.pText, 0u);
}

class PpmArenaAllocTest : public testing::Test {
 protected:
  // 700 units above 100 units of text.
  void SetUp() override {
    arena.resize(9600);
    arena.init();
    ASSERT_EQ(arena.unitsStart, 1200u);
  }
  // Takes every never-used unit as a one-unit context; every used block
  // starts with a non-zero count, as the model's records do.
  void useUpGap() {
    while (arena.hiUnit != arena.loUnit) mark(arena.allocContext());
  }
  void mark(uint32_t offset) { arena.base()[offset] = 1; }

  PpmArena arena;
};

TEST_F(PpmArenaAllocTest, ContextsFromTheTopArraysFromTheBottom) {
  EXPECT_EQ(arena.allocContext(), 9600 - kUnit);
  EXPECT_EQ(arena.allocContext(), 9600 - 2 * kUnit);
  EXPECT_EQ(arena.allocUnits(0), 1200u);
  EXPECT_EQ(arena.allocUnits(4), 1200 + kUnit);  // 6 units
  EXPECT_EQ(arena.loUnit, 1200 + 7 * kUnit);
}

TEST_F(PpmArenaAllocTest, FreedBlocksComeBackLastInFirstOut) {
  uint32_t a = arena.allocUnits(1);
  uint32_t b = arena.allocUnits(1);
  arena.freeUnits(a, 2);
  arena.freeUnits(b, 2);
  EXPECT_EQ(arena.allocUnits(1), b);
  EXPECT_EQ(arena.allocUnits(1), a);
  // A context takes the never-used gap before the free list.
  uint32_t c = arena.allocUnits(0);
  arena.freeUnits(c, 1);
  EXPECT_EQ(arena.allocContext(), 9600 - kUnit);
}

TEST_F(PpmArenaAllocTest, LargerBlockIsSplitWithTheTailListedFirst) {
  uint32_t big = arena.allocUnits(37);
  useUpGap();
  arena.freeUnits(big, 128);
  // 128 - 1 leaves 127 units: 124 at once, then a tail of 3.
  EXPECT_EQ(arena.allocUnits(0), big);
  EXPECT_EQ(arena.allocUnits(36), big + kUnit);
  EXPECT_EQ(arena.allocUnits(2), big + 125 * kUnit);
}

TEST_F(PpmArenaAllocTest, ShrinkAndExpandMoveOnlyAcrossClasses) {
  uint32_t block = arena.allocUnits(arena.unitsToIndex(8));
  EXPECT_EQ(arena.shrinkUnits(block, 8, 7), block);  // 7 units still need class 8
  // No free block of 6 units: the block is split in place and its two
  // spare units are freed.
  EXPECT_EQ(arena.shrinkUnits(block, 8, 6), block);
  EXPECT_EQ(arena.allocUnits(1), block + 6 * kUnit);
  // Growing from 6 to 7 units needs class 8: a new block, the old freed.
  uint32_t grown = arena.expandUnits(block, 6);
  EXPECT_NE(grown, block);
  EXPECT_EQ(arena.allocUnits(arena.unitsToIndex(6)), block);
}

TEST_F(PpmArenaAllocTest, AdjacentFreeBlocksAreGluedOnTheFirstFailure) {
  useUpGap();
  arena.pText = arena.unitsStart - 1;  // no room above the text either
  arena.freeUnits(9600 - 3 * kUnit, 1);
  arena.freeUnits(9600 - 2 * kUnit, 1);
  EXPECT_EQ(arena.allocUnits(1), 9600 - 3 * kUnit);
  // Glued once; the next failure within 255 does not glue again.
  arena.freeUnits(9600 - 5 * kUnit, 1);
  arena.freeUnits(9600 - 4 * kUnit, 1);
  EXPECT_EQ(arena.allocUnits(1), 0u);
  EXPECT_EQ(arena.allocUnits(0), 9600 - 4 * kUnit);
}

TEST_F(PpmArenaAllocTest, UnitsAreTakenFromAboveTheTextOnlyWithRoomToSpare) {
  useUpGap();
  uint32_t start = arena.unitsStart;
  arena.pText = start - 2 * kUnit - 1;
  EXPECT_EQ(arena.allocUnits(1), start - 2 * kUnit);
  EXPECT_EQ(arena.unitsStart, start - 2 * kUnit);
  arena.pText = arena.unitsStart - kUnit;  // exactly one unit is not enough
  EXPECT_EQ(arena.allocUnits(0), 0u);
  EXPECT_EQ(arena.allocContext(), 0u);
  EXPECT_EQ(arena.unitsStart, start - 2 * kUnit);
}

}  // namespace
