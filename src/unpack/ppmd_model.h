// The PPMd context model, variant H: contexts of up to 64 preceding bytes,
// binary contexts, secondary escape estimation (SEE), rescaling and the
// model update, all inside a PpmArena. Decoder and encoder run the same
// model in lockstep; only the way a symbol is chosen differs. The range
// coder is reached through the small interfaces below, so that the model
// can also be driven by other coders (tests do).
#pragma once

#include "common/types.h"
#include "unpack/ppmd_arena.h"

// The decoding side of a range coder, as the model uses it.
class PpmDecodeCoder {
 public:
  virtual ~PpmDecodeCoder() {}
  // Divides the range into `total` parts and returns the part the code lies
  // in; a result at or above `total` means the data is damaged.
  virtual uint32_t getCount(uint32_t total) = 0;
  // Takes the interval [low, high) of the parts of the last getCount, then
  // normalises.
  virtual void removeInterval(uint32_t low, uint32_t high) = 0;
  // A binary context: true when the code lies in [0, probability) of 2^14,
  // false for the escape [probability, 2^14); the interval is taken and
  // the coder normalised either way.
  virtual bool decodeBinary(uint32_t probability) = 0;
};

// The range decoder of the packed data (ppmd_range_decoder.h).
class PpmRangeDecoder;

// The encoding side, mirroring PpmDecodeCoder.
class PpmEncodeCoder {
 public:
  virtual ~PpmEncodeCoder() {}
  virtual void encodeInterval(uint32_t low, uint32_t size, uint32_t total) = 0;
  virtual void encodeBinary(uint32_t probability, bool escape) = 0;
};

class BitReader;

// A run of literals decoded straight into the LZ decoder's window.
struct PpmLiteralRun {
  uint8_t* window;
  uint32_t position;  // where the next literal goes; advanced by the run
  uint32_t mask;      // the window size minus 1
  uint32_t budget;    // literals to store at most (at least 1)
  int escape;         // the symbol that ends the run without being stored
  // The run also ends once the reader's bytePos passes its readBorder.
  const BitReader* input;
};

// One secondary escape estimator.
struct PpmSee {
  uint16_t summ;
  uint8_t shift;
  uint8_t count;
};

class PpmModel {
 public:
  static const int kMaxOrder = 64;

  PpmModel();

  // Sizes the arena to `arenaSize` bytes (keeping the allocation when the
  // size is unchanged; out of heap ends the process) and starts a fresh
  // model of order `order` (2..64).
  void start(int order, uint32_t arenaSize);
  // Frees the arena; there is no model until the next start.
  void releaseMemory();
  bool hasMemory() const { return arena_.allocated(); }
  // False before a start and after a decoding error.
  bool hasContext() const { return minContext_ != nullptr; }
  int maxOrder() const { return maxOrder_; }
  // Restarts because the arena ran out, since the last start.
  int exhaustionRestarts() const { return exhaustionRestarts_; }
  const PpmArena& arena() const { return arena_; }
  // The current context and its states lie in the units area. The model
  // keeps this true by construction, whatever it decodes, and so decodes
  // without checking; tests and the fuzzer check it.
  bool contextInUnits() const;

  // Decodes one symbol: 0..255, or -1 when the data is damaged. After an
  // error the model has no current context until the next start.
  int decodeSymbol(PpmDecodeCoder& coder);
  // The same with the range decoder's calls made directly, not through the
  // interface: the decoder's own path.
  int decodeSymbol(PpmRangeDecoder& coder);
  // Decodes symbols into `run` until one is the escape symbol or damaged
  // (which it returns; neither is stored), the budget is used up or the
  // input passes its border (then it returns 256).
  int decodeLiterals(PpmRangeDecoder& coder, PpmLiteralRun& run);
  // Encodes one symbol (the model must have a context). The packer defines
  // it (pack/ppmd_model_encode.cpp).
  void encodeSymbol(PpmEncodeCoder& coder, int symbol);

 private:
  // What decodeFirst returns when the first context escaped: decodeMasked
  // goes on from there.
  static const int kEscaped = 512;
  // The first context tried for a symbol, inlined into every decoding form:
  // the symbol, -1 when the data is damaged, or kEscaped. The coder is left
  // to normalise: the caller does, once, or decodeMasked.
  template <typename Coder>
  inline __attribute__((always_inline)) int decodeFirst(Coder& coder);
  template <typename Coder>
  int decodeMasked(Coder& coder);
  int decodeLiteralsFromSource(PpmRangeDecoder& coder, PpmLiteralRun& run);

  // The steps of coding one symbol, in the order the coders call them.
  inline uint16_t* binaryProbability(PpmContext* context);
  inline void prefetchSuccessor(const PpmState* s) const;
  inline void prefetchAt(uint32_t offset) const;
  inline void binaryHit(uint16_t* probability);
  void binaryEscape(uint16_t* probability);
  inline void firstHit(PpmState* state);
  inline void firstHitOnFirst(PpmState* state);
  inline void firstHitPastFirst(PpmState* state);
  void firstEscape();
  // Moves to the next shorter context that has an unmasked symbol; false
  // when there is none or the context is damaged.
  inline bool nextMaskedContext();
  inline PpmSee* escapeEstimate(int unmasked, uint32_t* escapeFreq);
  void maskedHit(PpmState* state, PpmSee* see);
  void maskedEscape(PpmSee* see, uint32_t total);
  // Every symbol may be coded again: the first escape of a symbol starts
  // from here.
  inline void unmaskAll();
  bool isMasked(int symbol) const { return symbolOpen()[symbol] == 0; }
  uint8_t* symbolOpen() { return reinterpret_cast<uint8_t*>(symbolOpenWords_); }
  const uint8_t* symbolOpen() const { return reinterpret_cast<const uint8_t*>(symbolOpenWords_); }
  int failDecode();

  void restartModel();
  void restartAfterExhaustion();
  // `successor`: the found state's, which the update keeps.
  inline void update1_0(uint32_t successor);
  inline void update1(uint32_t successor);
  inline void updateBin(uint32_t successor);
  void update2();
  inline void nextContext(uint32_t successor);
  void rescale();
  void updateModel();
  PpmContext* createSuccessors(bool skip);

  PpmContext* context(uint32_t offset) const {
    return reinterpret_cast<PpmContext*>(arena_.base() + offset);
  }
  PpmState* states(const PpmContext* context) const {
    return reinterpret_cast<PpmState*>(arena_.base() + context->stats());
  }
  uint32_t offsetOf(const void* record) const {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(record) - arena_.base());
  }
  // A record of `bytes` bytes at `offset` lies in the units area: above the
  // text and inside the arena. One comparison: an offset at or below the
  // text top wraps to at least 2^32 - 1 - pText, beyond any arena.
  bool inUnits(uint32_t offset, uint32_t bytes) const {
    uint32_t aboveText = offset - arena_.pText - 1;
    return static_cast<uint64_t>(aboveText) + bytes < arena_.size() - arena_.pText;
  }

  PpmArena arena_;
  int maxOrder_;
  PpmContext* minContext_;
  // Not next to minContext_: the two are often set together, and GCC then
  // stores them as one vector, which costs more than two stores.
  PpmState* foundState_;
  PpmContext* maxContext_;
  int orderFall_;
  int32_t runLength_;
  int32_t initRL_;
  int prevSuccess_;
  int initEsc_;
  int hiBitsFlag_;
  int numMasked_;
  int exhaustionRestarts_;
  // By symbol, 0xFF while it may still be coded, 0 once a context escaped
  // from it while coding the current symbol: a state's frequency AND this
  // byte is what it adds to a masked context's total. Kept in words so
  // that unmaskAll writes 8 bytes at a time.
  uint64_t symbolOpenWords_[32];
  uint16_t binSumm_[128][64];
  PpmSee see2_[25][16];
  PpmSee dummySee_;

  // Tables derived once at construction.
  // By the number of unmasked symbols (1..256).
  uint8_t ns2Indx_[257];
  // By the number of states of a binary context's suffix (1..256).
  uint8_t ns2BSIndx_[257];
  uint8_t hb2Flag_[256];
};
