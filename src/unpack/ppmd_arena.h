// The PPMd model memory: one block of S bytes holding the text area at the
// bottom and 12-byte units above it, handed out in 38 size classes. Records
// refer to each other by 32-bit offsets into the block, never by pointers,
// so that the layout (and with it the moment the memory runs out, which
// restarts the model and changes the output) is the same on every machine.
#pragma once

#include "common/types.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "arena offsets are read as little-endian words");

// The records' 32-bit offsets are kept as two 16-bit halves, low half first,
// so that a record needs only 2-byte alignment (state arrays start at every
// 6th byte). They are read and written as one word of this type, which may
// alias the halves and every other view of the arena's bytes.
typedef uint32_t __attribute__((may_alias, aligned(2))) PpmOffsetWord;

inline uint32_t loadOffset(const uint16_t* lowHalf) { return *reinterpret_cast<const PpmOffsetWord*>(lowHalf); }
inline void storeOffset(uint16_t* lowHalf, uint32_t offset) { *reinterpret_cast<PpmOffsetWord*>(lowHalf) = offset; }

// A symbol with its frequency and successor: 6 bytes, two per unit.
struct PpmState {
  uint8_t symbol;
  uint8_t freq;
  uint16_t successorLow;
  uint16_t successorHigh;

  uint32_t successor() const { return loadOffset(&successorLow); }
  void setSuccessor(uint32_t offset) { storeOffset(&successorLow, offset); }
};

// A context: one unit. With a single symbol the state lives in bytes 2..7,
// over `summFreq` and `stats`.
struct PpmContext {
  uint16_t numStats;
  uint16_t summFreq;
  uint16_t statsLow;
  uint16_t statsHigh;
  uint16_t suffixLow;
  uint16_t suffixHigh;

  uint32_t stats() const { return loadOffset(&statsLow); }
  void setStats(uint32_t offset) { storeOffset(&statsLow, offset); }
  uint32_t suffix() const { return loadOffset(&suffixLow); }
  void setSuffix(uint32_t offset) { storeOffset(&suffixLow, offset); }
  PpmState* oneState() { return reinterpret_cast<PpmState*>(&summFreq); }
};

static_assert(sizeof(PpmState) == 6, "a state is 6 bytes");
static_assert(sizeof(PpmContext) == 12, "a context is one unit");

class PpmArena {
 public:
  static const uint32_t kUnitSize = 12;
  static const int kIndexCount = 38;
  static const int kMaxUnits = 128;

  PpmArena();
  ~PpmArena();
  PpmArena(const PpmArena&) = delete;
  PpmArena& operator=(const PpmArena&) = delete;

  // Makes the arena `size` bytes (a model needs 129 units above its text),
  // keeping the allocation when the size is unchanged. Running out of heap
  // ends the process with the memory error.
  void resize(uint32_t size);
  void releaseMemory();
  bool allocated() const { return base_ != nullptr; }
  uint32_t size() const { return size_; }
  uint8_t* base() const { return base_; }

  // Empties the text area and frees every unit.
  void init();

  // Each returns the block's offset, or 0 when the memory is exhausted.
  uint32_t allocContext() {
    // Contexts come from the top of the never-used gap while there is one.
    if (hiUnit != loUnit) return hiUnit -= kUnitSize;
    return allocContextRare();
  }
  uint32_t allocUnits(int index) {
    if (freeList_[index] != 0) return removeNode(index);
    uint32_t bytes = indexToUnits_[index] * kUnitSize;
    if (hiUnit - loUnit >= bytes) {
      uint32_t block = loUnit;
      loUnit += bytes;
      return block;
    }
    return allocUnitsRare(index);
  }
  // Grows a block of `oldUnits` units by one unit; the result may be the
  // same block.
  uint32_t expandUnits(uint32_t block, int oldUnits) {
    if (unitsToIndex(oldUnits) == unitsToIndex(oldUnits + 1)) return block;
    return moveToNextClass(block, oldUnits);
  }
  // Never fails; the result may be the same block.
  uint32_t shrinkUnits(uint32_t block, int oldUnits, int newUnits);
  void freeUnits(uint32_t block, int units) { insertNode(block, unitsToIndex(units)); }

  int unitsToIndex(int units) const { return unitsToIndex_[units - 1]; }
  int indexToUnits(int index) const { return indexToUnits_[index]; }

  // The region boundaries: [0, pText) text, [unitsStart, loUnit) and
  // [hiUnit, size) units, [loUnit, hiUnit) never used yet.
  uint32_t pText;
  uint32_t unitsStart;
  uint32_t loUnit;
  uint32_t hiUnit;

 private:
  // A free block's list link, and the fields the glue step writes over it.
  struct FreeBlock {
    uint16_t stamp;  // also the low half of the list link
    uint16_t units;  // also the high half of the list link
    uint16_t prevLow, prevHigh, nextLow, nextHigh;
  };

  FreeBlock* block(uint32_t offset) const { return reinterpret_cast<FreeBlock*>(base_ + offset); }
  uint32_t removeNode(int index) {
    uint32_t offset = freeList_[index];
    FreeBlock* node = block(offset);
    freeList_[index] = loadOffset(&node->stamp);
    return offset;
  }
  void insertNode(uint32_t offset, int index) {
    FreeBlock* node = block(offset);
    storeOffset(&node->stamp, freeList_[index]);
    freeList_[index] = offset;
  }
  void splitBlock(uint32_t offset, int oldIndex, int newIndex);
  // Puts `units` units at `offset` on the free lists, in whole classes.
  void insertFreeRun(uint32_t offset, uint32_t units);
  uint32_t allocUnitsRare(int index);
  uint32_t allocContextRare();
  // expandUnits when the block needs a larger class.
  uint32_t moveToNextClass(uint32_t block, int oldUnits);
  void glueFreeBlocks();

  uint8_t* allocation_;
  // Offset 0 of the arena: the allocation or one byte into it, so that
  // records (at S - 12k) always have an even address.
  uint8_t* base_;
  uint32_t size_;
  uint32_t freeList_[kIndexCount];
  int glueCount_;
  uint8_t indexToUnits_[kIndexCount];
  uint8_t unitsToIndex_[kMaxUnits];
};
