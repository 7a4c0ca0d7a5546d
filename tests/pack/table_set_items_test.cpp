// Table sets sent in their shortest form: the decoder reads back exactly the
// lengths meant, the bits written are the bits the block splitter counted
// on, and the form is never longer than greedy runs of differences.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pack/lz_block_coder.h"
#include "pack/lz_encoder.h"
#include "pack/table_set_items.h"
#include "packed_stream_rig.h"

namespace {

// Lengths fitted to counts drawn with `zeroShare` percent unused symbols;
// every `changeEvery`th used count (0: none) is doubled, for tables a little
// different from the same seed's.
LzTableLengths fittedTables(uint32_t seed, int zeroShare, int changeEvery = 0) {
  std::mt19937 random(seed);
  LzSymbolStats stats;
  for (int i = 0; i < kTableSetLengths; i++) {
    stats.counts[i] = int(random() % 100) < zeroShare ? 0 : 1 + random() % (1u << (random() % 12));
    if (changeEvery != 0 && i % changeEvery == 0) stats.counts[i] *= 2;
  }
  return fitTables(stats);
}

// One literal of every byte value the main table codes.
std::vector<uint8_t> codedBytes(const LzTableLengths& tables) {
  std::vector<uint8_t> bytes;
  for (int b = 0; b < 256; b++)
    if (tables.lengths[b] != 0) bytes.push_back(uint8_t(b));
  return bytes;
}

uint64_t greedyBits(const std::vector<uint8_t>& lengths, const std::vector<uint8_t>& base) {
  std::vector<TableSetItem> items = greedyTableItems(lengths, base, true);
  std::vector<uint8_t> code = tableItemCodeLengths(items);
  return 2 + lengthCodeHeaderBits(code, true) + tableItemBits(items, code);
}

struct TableCase {
  std::string name;
  LzTableLengths previous;
  LzTableLengths tables;
};

TEST(ShortestTableSets, DecodeExactlyAndCostWhatWasPlanned) {
  LzTableLengths flat = LzTableLengths::flat();
  LzTableLengths sparse = fittedTables(1, 70);
  LzTableLengths dense = fittedTables(2, 5);
  // Long runs beyond the longest run code, of zeros and of one length.
  LzTableLengths runs = flat;
  for (int i = 10; i < 299; i++) runs.lengths[i] = i < 200 ? 9 : 0;
  for (int i = 0; i < 10; i++) runs.lengths[i] = 4;
  runs.lengths[256] = 9;
  LzTableLengths nearSparse = fittedTables(1, 70, 5);
  const TableCase cases[] = {
      {"flat after flat", flat, flat},
      {"sparse after flat", flat, sparse},
      {"dense after sparse", sparse, dense},
      {"small changes to sparse", sparse, nearSparse},
      {"long runs after dense", dense, runs},
      {"the same tables again", dense, dense},
  };
  for (const TableCase& c : cases) {
    // The first file sends `previous`; the second, solid, starts with the
    // table set under test, so its bits begin at bit 0.
    LzEncoder encoder;
    encoder.beginFile(false);
    encoder.tableSet(c.previous);
    std::vector<uint8_t> first = codedBytes(c.previous);
    for (uint8_t b : first) encoder.literal(b);
    encoder.endFile(true);
    std::vector<uint8_t> firstPacked = encoder.finishFile();

    encoder.beginFile(true);
    LzTableOptions options;
    options.shortest = true;
    encoder.tableSet(c.tables, options);
    TableSetPlan plan = planTableSet(c.tables.lengths, c.previous.lengths);
    EXPECT_EQ(encoder.bits().bitCount(), plan.bits) << c.name;
    EXPECT_EQ(tableSetBits(c.tables, c.previous.lengths, true), plan.bits) << c.name;
    EXPECT_LE(plan.bits, greedyBits(c.tables.lengths, c.previous.lengths)) << c.name;
    EXPECT_LE(plan.bits, greedyBits(c.tables.lengths, std::vector<uint8_t>(kTableSetLengths, 0))) << c.name;
    std::vector<uint8_t> second = codedBytes(c.tables);
    for (uint8_t b : second) encoder.literal(b);
    encoder.endFile(false);
    std::vector<uint8_t> secondPacked = encoder.finishFile();

    PackedFileIO io;
    LzDecoder decoder(&io);
    io.start(&firstPacked);
    decoder.destSize = first.size();
    decoder.unpackFile(29, false);
    EXPECT_EQ(io.output, first) << c.name;
    io.start(&secondPacked);
    decoder.destSize = second.size();
    decoder.unpackFile(29, true);
    EXPECT_EQ(io.output, second) << c.name;
  }
}

TEST(ShortestTableSets, UnchangedTablesCostLittle) {
  // Differences of zero throughout cost far less than the lengths on
  // their own.
  LzTableLengths dense = fittedTables(3, 5);
  TableSetPlan again = planTableSet(dense.lengths, dense.lengths);
  EXPECT_TRUE(again.delta);
  EXPECT_LT(again.bits, planTableSet(dense.lengths, std::vector<uint8_t>(kTableSetLengths, 0)).bits);
}

}  // namespace
