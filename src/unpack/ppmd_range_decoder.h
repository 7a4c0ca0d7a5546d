// The carry-less range decoder of PPMd blocks: 32-bit registers, one byte
// per normalisation step. The encoder keeps the interval from straddling a
// carry by cutting the range short when its top bytes would not settle.
#pragma once

#include "common/types.h"
#include "unpack/bit_reader.h"
#include "unpack/ppmd_byte_source.h"
#include "unpack/ppmd_model.h"

// The model's hot path calls these directly (the classes are final or
// plain); forced inline so that a symbol's decoding is one function.
#define VOK_PPM_INLINE inline __attribute__((always_inline))

// Where the range decoder takes its bytes: straight from the LZ decoder's
// input buffer, refilled as the LZ items are, or from a byte source (tests
// and tools). The buffer path is inline, a few instructions per byte.
class PpmInput {
 public:
  PpmInput() : reader_(nullptr), source_(nullptr) {}
  explicit PpmInput(BitReader* reader) : reader_(reader), source_(nullptr) {}
  explicit PpmInput(PpmByteSource* source) : reader_(nullptr), source_(source) {}

  uint8_t nextByte() {
    if (reader_ == nullptr) return source_->nextByte();
    int32_t position = reader_->bytePos;
    if (position > kRefillPoint) return nextByteAtEdge();
    reader_->bytePos = position + 1;
    return reader_->buffer[position];
  }

  // The LZ decoder's reader, or null for a byte source.
  BitReader* reader() const { return reader_; }

  // Past this position the buffer is refilled first, as before an LZ item.
  static constexpr int32_t kRefillPoint = BitReader::kBufferSize - BitReader::kItemMargin;
  // Past the data a failed refill leaves bytePos growing; one PPMd item (a
  // filter record may take 65,538 symbols) could otherwise carry it beyond
  // the buffer. There the input serves zeros and stays put, still beyond
  // readTop, so the LZ decoder's next item check ends the file.
  static constexpr int32_t kLastReadable = BitReader::kBufferSize + BitReader::kSlack - 4;

  // Refills `reader` with its position at `position` and returns where
  // reading goes on. The refill's outcome is not looked at: the LZ
  // decoder's per-item check ends the file when the data has run out.
  static int32_t refill(BitReader* reader, int32_t position);

 private:
  uint8_t nextByteAtEdge();

  BitReader* reader_;
  PpmByteSource* source_;
};

// The three registers and their arithmetic, over any input with nextByte.
struct PpmRangeRegisters {
  uint32_t low;
  uint32_t code;
  uint32_t range;

  VOK_PPM_INLINE uint32_t getCount(uint32_t total) {
    range /= total;
    // The range is at least 2^15 here, but a context's total may exceed it;
    // the encoder could not have coded in such a state.
    if (range == 0) return total;
    return (code - low) / range;
  }
  // The two ways of taking an interval leave the registers unnormalised:
  // the model's first context normalises once, after whichever it took,
  // so that its hot loop holds one copy of the normalisation.
  VOK_PPM_INLINE void takeInterval(uint32_t lowCount, uint32_t highCount) {
    low += range * lowCount;
    range *= highCount - lowCount;
  }
  VOK_PPM_INLINE bool takeBinary(uint32_t probability) {
    range >>= 14;
    // (code - low) / range < probability, without the division: the range
    // is below 2^18 and the probability below 2^14, so the product fits.
    uint32_t bound = range * probability;
    if (code - low < bound) {
      range = bound;
      return true;
    }
    low += bound;
    range *= (1 << 14) - probability;
    return false;
  }
  template <typename Input>
  VOK_PPM_INLINE void removeInterval(uint32_t lowCount, uint32_t highCount, Input& input) {
    takeInterval(lowCount, highCount);
    normalise(input);
  }
  template <typename Input>
  VOK_PPM_INLINE bool decodeBinary(uint32_t probability, Input& input) {
    bool hit = takeBinary(probability);
    normalise(input);
    return hit;
  }

  static const uint32_t kTop = 1 << 24;
  static const uint32_t kBottom = 1 << 15;

  template <typename Input>
  VOK_PPM_INLINE void normalise(Input& input) {
    while (!settled()) shiftIn(input.nextByte());
  }
  // True once the range is normalised; otherwise the registers wait for the
  // next byte. Asking again before shiftIn changes nothing, so a
  // normalisation may stop there and go on elsewhere.
  VOK_PPM_INLINE bool settled() {
    if ((low ^ (low + range)) >= kTop) {
      if (range >= kBottom) return true;
      range = (0 - low) & (kBottom - 1);
    }
    return false;
  }
  VOK_PPM_INLINE void shiftIn(uint8_t byte) {
    code = code << 8 | byte;
    range <<= 8;
    low <<= 8;
  }
};

class PpmRangeDecoder final : public PpmDecodeCoder {
 public:
  PpmRangeDecoder() : registers{0, 0, 0} {}

  // Reads the four bytes that open the code.
  void start(const PpmInput& input) {
    input_ = input;
    registers.low = 0;
    registers.code = 0;
    registers.range = 0xFFFFFFFF;
    for (int i = 0; i < 4; i++) registers.code = registers.code << 8 | input_.nextByte();
  }

  VOK_PPM_INLINE uint32_t getCount(uint32_t total) override { return registers.getCount(total); }
  VOK_PPM_INLINE void removeInterval(uint32_t lowCount, uint32_t highCount) override {
    registers.removeInterval(lowCount, highCount, input_);
  }
  VOK_PPM_INLINE bool decodeBinary(uint32_t probability) override {
    return registers.decodeBinary(probability, input_);
  }
  VOK_PPM_INLINE void takeInterval(uint32_t lowCount, uint32_t highCount) {
    registers.takeInterval(lowCount, highCount);
  }
  VOK_PPM_INLINE bool takeBinary(uint32_t probability) { return registers.takeBinary(probability); }
  VOK_PPM_INLINE void normalise() { registers.normalise(input_); }

  BitReader* reader() const { return input_.reader(); }

  PpmRangeRegisters registers;

 private:
  PpmInput input_;
};

// A copy of a range decoder that reads from an LZ reader, for the literal
// loop: its registers and input position live in locals there. The model's
// stores into the arena are byte stores, which may change any object as far
// as the compiler knows, so registers kept in the decoder object would be
// stored and reloaded around each of them. It reads only up to the refill
// point and leaves the rest to the decoder it was copied from, so that the
// loop holds no call to refill and needs fewer registers kept across calls.
class PpmLocalRangeDecoder {
 public:
  explicit PpmLocalRangeDecoder(PpmRangeDecoder& home) : registers_(home.registers), home_(&home) {
    const BitReader* reader = home.reader();
    const uint8_t* buffer = reader->buffer;
    in_ = buffer + reader->bytePos;
    refillPoint_ = buffer + PpmInput::kRefillPoint;
    border_ = buffer + reader->readBorder;
  }
  // Writes registers and position back to the decoder this was copied
  // from, and returns it, for code that uses it; reload() goes on after.
  PpmRangeDecoder& writeBack() const {
    home_->registers = registers_;
    BitReader* reader = home_->reader();
    reader->bytePos = static_cast<int32_t>(in_ - reader->buffer);
    return *home_;
  }
  void reload() { *this = PpmLocalRangeDecoder(*home_); }

  VOK_PPM_INLINE uint32_t getCount(uint32_t total) { return registers_.getCount(total); }
  VOK_PPM_INLINE void takeInterval(uint32_t lowCount, uint32_t highCount) {
    registers_.takeInterval(lowCount, highCount);
  }
  VOK_PPM_INLINE bool takeBinary(uint32_t probability) { return registers_.takeBinary(probability); }
  // Normalises with the bytes before the refill point; false when it needs
  // more, with the registers ready for the home decoder to go on.
  VOK_PPM_INLINE bool normaliseInBuffer() {
    // Most symbols need no byte: the loop's set-up stays off their path.
    if (registers_.settled()) return true;
    do {
      if (in_ > refillPoint_) return false;
      registers_.shiftIn(*in_++);
    } while (!registers_.settled());
    return true;
  }

  // The input has passed the reader's border: the LZ decoder must refill
  // before its next item.
  bool pastBorder() const { return in_ > border_; }

 private:
  PpmRangeRegisters registers_;
  const uint8_t* in_;
  const uint8_t* refillPoint_;
  // The reader's readBorder: a literal run ends past it.
  const uint8_t* border_;
  // Only the rare paths need it: one pointer for the decoder and its
  // reader leaves a register to the loop.
  PpmRangeDecoder* home_;
};
