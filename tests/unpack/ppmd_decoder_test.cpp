// Block headers, round trips through the writer, restarts when the arena
// runs out, and damaged input.
#include <gtest/gtest.h>

#include <vector>

#include "unpack/support/ppmd_stream.h"
#include "unpack/support/sample_data.h"

namespace {

// Header arena sizes are whole mebibytes; in the cases below a memory byte m gives m + 1 of them,
// so 0 is 1 MiB, 2 is 3 MiB and 255 is 256 MiB.
const uint32_t kMiB = 1 << 20;

// ---- Block headers ----

struct HeaderCase {
  const char* name;
  std::vector<uint8_t> bytes;  // the range coder's four bytes follow
  bool started;
  int order;           // when started
  uint32_t arenaSize;  // when started
  // The test seeds 77, so 77 here means no escape byte was taken; 0xE5 carries one (0x47), while
  // 0xC5 is refused before its escape byte is read.
  int escape;          // afterwards; it is 77 before
  // Bytes read by startBlock, coder bytes included: a two-byte header that starts reads 2 + 4 = 6,
  // a header refused at its first byte reads only 1.
  size_t consumed;
};

class PpmHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(PpmHeaderTest, ReadsFlagsOrderMemoryAndEscape) {
  const HeaderCase& test = GetParam();
  std::vector<uint8_t> bytes = test.bytes;
  // A started block reads these four; a refused one may stop before them, which consumed checks.
  bytes.insert(bytes.end(), {0x12, 0x34, 0x56, 0x78});
  BufferByteSource source(bytes);
  PpmDecoder decoder;
  int escape = 77;
  EXPECT_EQ(decoder.startBlock(source, escape), test.started);
  EXPECT_EQ(escape, test.escape);
  EXPECT_EQ(source.position(), test.consumed);
  // A refused block must leave no arena behind, whatever size the header asked for.
  if (test.started) {
    EXPECT_EQ(decoder.model().maxOrder(), test.order);
    EXPECT_EQ(decoder.model().arena().size(), test.arenaSize);
  } else {
    EXPECT_FALSE(decoder.model().hasMemory());
  }
}

// The low five bits code the order: 0 to 15 give code + 1 (0xA5 is order 6), 0x10 gives 19 and
// 0x1F gives 64. The 0x20 bit starts a fresh model, without it the block continues one, and the
// 0x40 bit puts an escape byte after the memory byte. Order 1 (code 0) reads its whole header and
// then fails.
INSTANTIATE_TEST_SUITE_P(
    Headers, PpmHeaderTest,
    testing::Values(HeaderCase{"Order6OneMiB", {0xA0 | 5, 0}, true, 6, kMiB, 77, 6},
                    HeaderCase{"Order2", {0xA1, 0}, true, 2, kMiB, 77, 6},
                    HeaderCase{"Order16", {0xAF, 0}, true, 16, kMiB, 77, 6},
                    HeaderCase{"Code0x10IsOrder19", {0xB0, 0}, true, 19, kMiB, 77, 6},
                    HeaderCase{"Code0x1FIsOrder64", {0xBF, 0}, true, 64, kMiB, 77, 6},
                    HeaderCase{"NewEscapeAfterMemory", {0xE5, 2, 0x47}, true, 6, 3 * kMiB, 0x47, 7},
                    HeaderCase{"LargestArena", {0xA5, 255}, true, 6, 256 * kMiB, 77, 6},
                    HeaderCase{"Order1Fails", {0xA0, 0}, false, 0, 0, 77, 6},
                    HeaderCase{"NoModelToContinue", {0x85}, false, 0, 0, 77, 1},
                    HeaderCase{"NoModelEscapeNotRead", {0xC5, 0x33}, false, 0, 0, 77, 1}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// The four bytes after each header feed the coder. The order-1 header fails after a model existed
// and drops its memory, so the continuing 0x80 header has nothing to continue, and decoding
// without a model yields -1.
TEST(PpmHeaderTest, Order1FreesTheModelAndContinuingThenFails) {
  std::vector<uint8_t> bytes = {0xA5, 0, 1, 2, 3, 4, 0xA0, 0, 1, 2, 3, 4, 0x80, 1, 2, 3, 4};
  BufferByteSource source(bytes);
  PpmDecoder decoder;
  int escape = 2;
  ASSERT_TRUE(decoder.startBlock(source, escape));
  EXPECT_FALSE(decoder.startBlock(source, escape));
  EXPECT_FALSE(decoder.model().hasMemory());
  EXPECT_FALSE(decoder.startBlock(source, escape));
  EXPECT_EQ(decoder.decodePpmSymbol(), -1);
}

// A decoder with a model limit starts blocks up to it and refuses larger
// ones without allocating, saying so; without a limit the largest is taken.
TEST(PpmHeaderTest, ModelLimitRefusesLargerArenas) {
  struct {
    uint8_t memoryByte;
    uint32_t limit;
    bool started;
  } cases[] = {{3, 4 * kMiB, true}, {4, 4 * kMiB, false}, {255, 64 * kMiB, false}, {255, 0xFFFFFFFF, true}};
  for (const auto& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.memoryByte));
    std::vector<uint8_t> bytes = {0xA5, test.memoryByte, 0x12, 0x34, 0x56, 0x78};
    BufferByteSource source(bytes);
    PpmDecoder decoder;
    decoder.arenaLimit = test.limit;
    int escape = 2;
    EXPECT_EQ(decoder.startBlock(source, escape), test.started);
    // arenaRefused is set exactly when the limit stopped the block.
    EXPECT_EQ(decoder.arenaRefused, !test.started);
    EXPECT_EQ(decoder.model().hasMemory(), test.started);
  }
}

// A fresh block with the same memory byte keeps the allocation but starts
// the model over, so the same text codes to the same bytes again; a
// different memory byte gets a new arena.
TEST(PpmHeaderTest, FreshBlockRestartsAndKeepsSameSizedArena) {
  const std::vector<uint8_t> text = makeSample(kSampleText, 20000, 1);
  std::vector<uint8_t> packed;
  PpmStreamWriter writer(&packed);
  // Order 6 with memory value 0, the header 0xA5 0x00.
  ASSERT_TRUE(writer.startBlock(6, 0));
  writer.literals(text);
  size_t firstEnd = packed.size();
  ASSERT_TRUE(writer.nextFreshBlock(6, 0));
  size_t secondStart = packed.size();
  writer.literals(text);
  // Memory value 1 differs, so the third block needs a differently sized arena.
  ASSERT_TRUE(writer.nextFreshBlock(6, 1));
  writer.literals(text);
  writer.end();
  // Block 1 ends with escape, 0 and the flush: compare what precedes.
  ASSERT_GT(firstEnd, 100u);
  // Offset 2 skips block one's two-byte header; secondStart is taken after nextFreshBlock, past
  // block two's header, so both ranges begin with the coded symbols of the same text under a fresh
  // model.
  EXPECT_TRUE(std::equal(packed.begin() + 2, packed.begin() + 100, packed.begin() + secondStart));

  PpmDecoder decoder;
  BufferByteSource source(packed);
  int escape = 2;
  ASSERT_TRUE(decoder.startBlock(source, escape));
  // The arena's address, to see that the second block reuses the same memory.
  const uint8_t* firstArena = decoder.model().arena().base();
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size(); i++) out.push_back(static_cast<uint8_t>(decoder.decodePpmSymbol()));
  EXPECT_EQ(out, text);
  // Decoding has used text space, so the reset checked below is visible.
  EXPECT_GT(decoder.model().arena().pText, 0u);
  // The writer ended block one with escape 2 followed by 0, the code for a new block header.
  ASSERT_EQ(decoder.decodePpmSymbol(), 2);
  ASSERT_EQ(decoder.decodePpmSymbol(), 0);
  ASSERT_TRUE(decoder.startBlock(source, escape));
  EXPECT_EQ(decoder.model().arena().base(), firstArena);
  // Same memory, but pText back at 0 shows the model started over on it.
  EXPECT_EQ(decoder.model().arena().pText, 0u);

  out.clear();
  for (size_t i = 0; i < text.size(); i++) out.push_back(static_cast<uint8_t>(decoder.decodePpmSymbol()));
  EXPECT_EQ(out, text);

  std::vector<uint8_t> all;
  // Three copies, 60000 bytes, under the 100000 limit, including the third block's change of arena
  // size.
  EXPECT_EQ(decodePpmStream(packed, &all, 100000), kStreamEnded);
  std::vector<uint8_t> expected = text;
  for (int i = 0; i < 2; i++) expected.insert(expected.end(), text.begin(), text.end());
  EXPECT_EQ(all, expected);
}

// ---- Round trips ----

struct RoundTrip {
  SampleKind kind;
  size_t size;
  int order;
  int maxMB;
  // -1 keeps the initial escape value 2; any other value goes into the header.
  int escape;
};

class PpmRoundTripTest : public testing::TestWithParam<RoundTrip> {};

TEST_P(PpmRoundTripTest, DecodesWhatWasEncoded) {
  const RoundTrip& test = GetParam();
  // Seeding by order and memory gives each case its own data.
  std::vector<uint8_t> data = makeSample(test.kind, test.size, test.order * 100 + test.maxMB);
  std::vector<uint8_t> packed;
  PpmStreamWriter writer(&packed);
  ASSERT_TRUE(writer.startBlock(test.order, test.maxMB, test.escape));
  writer.literals(data);
  writer.end();
  ASSERT_TRUE(writer.encoder.ok());

  PpmDecoder decoder;
  BufferByteSource source(packed);
  std::vector<uint8_t> out;
  // One byte more than expected turns runaway output into kStreamTooLong rather than endless
  // growth.
  ASSERT_EQ(decodePpmStream(decoder, source, &out, data.size() + 1), kStreamEnded);
  EXPECT_TRUE(out == data);
  // The decoder must read the stream to its last byte and no further.
  EXPECT_EQ(source.position(), packed.size());
  // Equal restart counts show both sides ran out of arena at the same symbols.
  EXPECT_EQ(decoder.model().exhaustionRestarts(), writer.encoder.model().exhaustionRestarts());
  // Text and binary samples must at least halve; random bytes need not shrink.
  if (test.kind != kSampleRandom) EXPECT_LT(packed.size(), data.size() / 2);
}

// Names are indexed by SampleKind's order, so {kSampleText, 200000, 4, 1, 'e'} becomes
// TextOrder4Mem1Escape101.
std::string roundTripName(const testing::TestParamInfo<RoundTrip>& info) {
  const char* const kinds[] = {"Text", "Binary", "Random"};
  const RoundTrip& t = info.param;
  return std::string(kinds[t.kind]) + "Order" + std::to_string(t.order) + "Mem" + std::to_string(t.maxMB) +
         "Escape" + (t.escape < 0 ? std::string("None") : std::to_string(t.escape));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, PpmRoundTripTest,
    testing::Values(RoundTrip{kSampleText, 200000, 2, 0, -1}, RoundTrip{kSampleText, 200000, 4, 1, 'e'},
                    RoundTrip{kSampleText, 300000, 6, 0, -1}, RoundTrip{kSampleText, 200000, 16, 2, -1},
                    RoundTrip{kSampleText, 200000, 19, 3, ' '}, RoundTrip{kSampleText, 300000, 64, 0, -1},
                    RoundTrip{kSampleBinary, 200000, 3, 0, 0}, RoundTrip{kSampleBinary, 200000, 8, 1, -1},
                    RoundTrip{kSampleBinary, 200000, 31, 0, 0xFF}, RoundTrip{kSampleBinary, 200000, 64, 3, -1},
                    RoundTrip{kSampleRandom, 100000, 2, 0, -1}, RoundTrip{kSampleRandom, 100000, 6, 1, 7},
                    RoundTrip{kSampleRandom, 100000, 64, 0, -1}),
    roundTripName);

// Text followed by binary, so each order meets both kinds of data.
TEST(PpmRoundTripTest, EveryOrderTheHeaderCanExpress) {
  std::vector<uint8_t> data = makeSample(kSampleText, 30000, 5);
  std::vector<uint8_t> binary = makeSample(kSampleBinary, 30000, 6);
  data.insert(data.end(), binary.begin(), binary.end());
  for (int order = 2; order <= 64; order++) {
    // Orders with no header code, such as 17, are skipped.
    if (PpmEncoder::orderCode(order) < 0) continue;
    SCOPED_TRACE(order);
    std::vector<uint8_t> packed = encodePpmStream(data, order, 0);
    ASSERT_FALSE(packed.empty());
    std::vector<uint8_t> out;
    ASSERT_EQ(decodePpmStream(packed, &out, data.size() + 1), kStreamEnded);
    EXPECT_TRUE(out == data);
  }
  // Code 15 is order 16 and code 0x10 is order 19, so 17 falls between; 65 is past the top, and 1
  // gets no code from the writer although the reader maps code 0 to it.
  EXPECT_EQ(PpmEncoder::orderCode(17), -1);
  EXPECT_EQ(PpmEncoder::orderCode(65), -1);
  EXPECT_EQ(PpmEncoder::orderCode(1), -1);
}

// A 1 MiB arena fills up many times over; both sides restart at the same
// symbols, or the rest would decode to garbage.
TEST(PpmRoundTripTest, RestartsWhenTheArenaRunsOut) {
  struct Case {
    SampleKind kind;
    size_t size;
    int order;
  };
  // Each case must fill its 1 MiB arena at least three times, as checked below.
  const Case cases[] = {{kSampleRandom, 250000, 64}, {kSampleBinary, 400000, 16}, {kSampleText, 500000, 64}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.order);
    std::vector<uint8_t> data = makeSample(test.kind, test.size, 11);
    std::vector<uint8_t> packed;
    PpmStreamWriter writer(&packed);
    ASSERT_TRUE(writer.startBlock(test.order, 0));
    writer.literals(data);
    writer.end();
    EXPECT_GE(writer.encoder.model().exhaustionRestarts(), 3);
    PpmDecoder decoder;
    BufferByteSource source(packed);
    std::vector<uint8_t> out;
    ASSERT_EQ(decodePpmStream(decoder, source, &out, data.size() + 1), kStreamEnded);
    EXPECT_TRUE(out == data);
    EXPECT_EQ(decoder.model().exhaustionRestarts(), writer.encoder.model().exhaustionRestarts());
  }
}

// Blocks that continue the model, change the escape value, restart it and
// change the arena size, in one stream.
TEST(PpmRoundTripTest, BlocksContinueAndRestartTheModel) {
  std::vector<uint8_t> expected;
  std::vector<uint8_t> packed;
  PpmStreamWriter writer(&packed);
  ASSERT_TRUE(writer.startBlock(6, 0));
  // Block 0 is text under escape 2, then continues; block 1 binary, then continues with escape
  // 0x20, so block 2's text writes each space as 0x20 then 1; block 3 binary in a fresh order-8
  // model with that escape; block 4 text in a fresh order-4 model, memory value 2, escape 0; block
  // 5 binary under escape 2 in the continued model.
  for (int block = 0; block < 6; block++) {
    std::vector<uint8_t> part = makeSample(block % 2 ? kSampleBinary : kSampleText, 40000, block);
    writer.literals(part);
    expected.insert(expected.end(), part.begin(), part.end());
    if (block == 0) writer.nextBlock();
    if (block == 1) writer.nextBlock(0x20);
    if (block == 2) ASSERT_TRUE(writer.nextFreshBlock(8, 0));
    if (block == 3) ASSERT_TRUE(writer.nextFreshBlock(4, 2, 0));
    if (block == 4) writer.nextBlock(2);
  }
  writer.end();
  std::vector<uint8_t> out;
  ASSERT_EQ(decodePpmStream(packed, &out, expected.size() + 1), kStreamEnded);
  EXPECT_TRUE(out == expected);
}

// ---- Damaged input ----

// Every call ends with a symbol or -1; after -1 the block is over until a
// header starts a fresh model. Whatever the bytes, the model's current
// context stays a sound record (the decoder relies on it unchecked).
void expectBoundedDecode(PpmDecoder& decoder, int calls) {
  // Once a call fails every later one must fail too; failed carries that to the next call.
  bool failed = false;
  for (int i = 0; i < calls; i++) {
    int c = decoder.decodePpmSymbol();
    ASSERT_GE(c, -1);
    ASSERT_LE(c, 255);
    // Checked after every call, failed ones included, since a later header may continue the model.
    ASSERT_TRUE(decoder.model().contextInUnits());
    if (failed) ASSERT_EQ(c, -1);
    failed = c < 0;
  }
}

TEST(PpmDamageTest, RandomBytesAfterAHeader) {
  TestRandom random(99);
  for (int round = 0; round < 60; round++) {
    std::vector<uint8_t> bytes;
    // Any order, a small arena (restarts come soon), sometimes an escape.
    bytes.push_back(static_cast<uint8_t>(0xA0 | (random.next() & 0x5F)));
    // Memory byte 0 or 1: a 1 or 2 MiB arena.
    bytes.push_back(static_cast<uint8_t>(random.below(2)));
    for (int i = 0; i < 20000; i++) bytes.push_back(static_cast<uint8_t>(random.next()));
    // Long runs of one byte drive the coder to its extremes.
    if (round % 3 == 1) std::fill(bytes.begin() + 8, bytes.end(), 0xFF);
    if (round % 3 == 2) std::fill(bytes.begin() + 8, bytes.end(), 0x00);
    BufferByteSource source(bytes);
    PpmDecoder decoder;
    int escape = 2;
    if (!decoder.startBlock(source, escape)) continue;
    expectBoundedDecode(decoder, 30000);
    // A header that continues the model starts again only when the model
    // is still sound.
    std::vector<uint8_t> next = {0x80, 1, 2, 3, 4};
    BufferByteSource more(next);
    // A continuing header starts only if the damaged model still has a current context.
    EXPECT_EQ(decoder.startBlock(more, escape), decoder.model().hasContext());
  }
}

TEST(PpmDamageTest, MutatedStreams) {
  std::vector<uint8_t> data = makeSample(kSampleText, 30000, 3);
  std::vector<uint8_t> binary = makeSample(kSampleBinary, 30000, 4);
  data.insert(data.end(), binary.begin(), binary.end());
  // Order 8, memory value 0 and escape 0x47 make a three-byte header, which the edits leave alone
  // by starting at offset 3.
  const std::vector<uint8_t> packed = encodePpmStream(data, 8, 0, 0x47);
  TestRandom random(7);
  int damaged = 0;
  for (int round = 0; round < 150; round++) {
    std::vector<uint8_t> bytes = packed;
    // One to four edits, each a flipped bit, a replaced byte or a cut.
    int edits = 1 + static_cast<int>(random.below(4));
    for (int i = 0; i < edits; i++) {
      size_t at = 3 + random.below(static_cast<uint32_t>(bytes.size() - 3));
      switch (random.below(3)) {
        case 0: bytes[at] ^= static_cast<uint8_t>(1 << random.below(8)); break;
        case 1: bytes[at] = static_cast<uint8_t>(random.next()); break;
        default: bytes.resize(at); break;
      }
    }
    std::vector<uint8_t> out;
    // Twice the real size bounds runaway output from a damaged stream.
    PpmStreamEnd end = decodePpmStream(bytes, &out, 2 * data.size());
    // A round counts as damaged if the stream ends any other way or decodes to other bytes.
    if (end != kStreamEnded || out != data) damaged++;
  }
  // Nearly every change shows; none may crash or hang.
  EXPECT_GT(damaged, 140);
}

}  // namespace
