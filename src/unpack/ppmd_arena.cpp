#include "unpack/ppmd_arena.h"

#include "common/error_state.h"
#include "common/memory.h"

PpmArena::PpmArena()
    : pText(0),
      unitsStart(0),
      loUnit(0),
      hiUnit(0),
      allocation_(nullptr),
      base_(nullptr),
      size_(0),
      glueCount_(0) {
  // Four classes each of 1, 2 and 3 units more than the one before, then
  // steps of 4 up to 128 units.
  int units = 0;
  for (int i = 0; i < kIndexCount; i++) {
    int step = i < 12 ? i / 4 + 1 : 4;
    for (int k = 0; k < step; k++) unitsToIndex_[units++] = static_cast<uint8_t>(i);
    indexToUnits_[i] = static_cast<uint8_t>(units);
  }
  for (int i = 0; i < kIndexCount; i++) freeList_[i] = 0;
}

PpmArena::~PpmArena() { releaseMemory(); }

void PpmArena::resize(uint32_t size) {
  if (base_ != nullptr && size == size_) return;
  releaseMemory();
  // The model touches [0, size) only; the allocation is S rounded down to
  // whole units plus one unit, which leaves at least one byte to spare when
  // S is odd.
  allocation_ = static_cast<uint8_t*>(allocateLarge(size / kUnitSize * kUnitSize + kUnitSize));
  if (allocation_ == nullptr) outOfMemory();
  base_ = allocation_ + (size & 1);
  size_ = size;
}

void PpmArena::releaseMemory() {
  release(allocation_);
  allocation_ = nullptr;
  base_ = nullptr;
  size_ = 0;
}

void PpmArena::init() {
  for (int i = 0; i < kIndexCount; i++) freeList_[i] = 0;
  pText = 0;
  hiUnit = size_;
  // Seven eighths of the block, in whole units, are units.
  unitsStart = loUnit = size_ - size_ / 8 / kUnitSize * 7 * kUnitSize;
  glueCount_ = 0;
}

uint32_t PpmArena::allocContextRare() {
  if (freeList_[0] != 0) return removeNode(0);
  return allocUnitsRare(0);
}

uint32_t PpmArena::moveToNextClass(uint32_t offset, int oldUnits) {
  int index = unitsToIndex(oldUnits);
  uint32_t fresh = allocUnits(index + 1);
  if (fresh == 0) return 0;
  copyMemory(base_ + fresh, base_ + offset, oldUnits * kUnitSize);
  insertNode(offset, index);
  return fresh;
}

uint32_t PpmArena::shrinkUnits(uint32_t offset, int oldUnits, int newUnits) {
  int oldIndex = unitsToIndex(oldUnits);
  int newIndex = unitsToIndex(newUnits);
  if (oldIndex == newIndex) return offset;
  if (freeList_[newIndex] != 0) {
    uint32_t fresh = removeNode(newIndex);
    copyMemory(base_ + fresh, base_ + offset, newUnits * kUnitSize);
    insertNode(offset, oldIndex);
    return fresh;
  }
  splitBlock(offset, oldIndex, newIndex);
  return offset;
}

void PpmArena::splitBlock(uint32_t offset, int oldIndex, int newIndex) {
  uint32_t rest = indexToUnits_[oldIndex] - indexToUnits_[newIndex];
  insertFreeRun(offset + indexToUnits_[newIndex] * kUnitSize, rest);
}

void PpmArena::insertFreeRun(uint32_t offset, uint32_t units) {
  while (units > kMaxUnits) {
    insertNode(offset, kIndexCount - 1);
    offset += kMaxUnits * kUnitSize;
    units -= kMaxUnits;
  }
  int index = unitsToIndex(units);
  if (indexToUnits_[index] != units) {
    // Neighbouring classes differ by at most 4 units, so the tail is 1..3
    // units, of class tail - 1; it goes on its list first.
    index--;
    uint32_t head = indexToUnits_[index];
    insertNode(offset + head * kUnitSize, units - head - 1);
  }
  insertNode(offset, index);
}

uint32_t PpmArena::allocUnitsRare(int index) {
  if (glueCount_ == 0) {
    glueFreeBlocks();
    if (freeList_[index] != 0) return removeNode(index);
  }
  int larger = index;
  do {
    if (++larger == kIndexCount) {
      glueCount_--;
      uint32_t bytes = indexToUnits_[index] * kUnitSize;
      if (unitsStart - pText > bytes) return unitsStart -= bytes;
      return 0;
    }
  } while (freeList_[larger] == 0);
  uint32_t offset = removeNode(larger);
  splitBlock(offset, larger, index);
  return offset;
}

void PpmArena::glueFreeBlocks() {
  glueCount_ = 255;
  // The unit after the last used low block is the never-used gap, not a
  // free block: mark it so that no free block merges with it. (Every used
  // block starts with two bytes that are not both 0.)
  if (loUnit != hiUnit) block(loUnit)->stamp = 1;

  // Collect every free block, stamped 0 with its size, into one doubly
  // linked list; each collected block goes in front of the earlier ones.
  uint32_t head = 0;
  for (int i = 0; i < kIndexCount; i++) {
    while (freeList_[i] != 0) {
      uint32_t offset = removeNode(i);
      FreeBlock* node = block(offset);
      node->stamp = 0;
      node->units = indexToUnits_[i];
      node->prevLow = node->prevHigh = 0;
      node->nextLow = static_cast<uint16_t>(head);
      node->nextHigh = static_cast<uint16_t>(head >> 16);
      if (head != 0) {
        block(head)->prevLow = static_cast<uint16_t>(offset);
        block(head)->prevHigh = static_cast<uint16_t>(offset >> 16);
      }
      head = offset;
    }
  }

  // Merge each block with the free blocks that follow it in memory.
  for (uint32_t offset = head; offset != 0;) {
    FreeBlock* node = block(offset);
    for (;;) {
      uint32_t nextOffset = offset + node->units * kUnitSize;
      FreeBlock* next = block(nextOffset);
      if (next->stamp != 0 || node->units + next->units >= 0x10000) break;
      uint32_t before = next->prevLow | static_cast<uint32_t>(next->prevHigh) << 16;
      uint32_t after = next->nextLow | static_cast<uint32_t>(next->nextHigh) << 16;
      if (before != 0) {
        block(before)->nextLow = next->nextLow;
        block(before)->nextHigh = next->nextHigh;
      } else {
        head = after;
      }
      if (after != 0) {
        block(after)->prevLow = next->prevLow;
        block(after)->prevHigh = next->prevHigh;
      }
      node->units = static_cast<uint16_t>(node->units + next->units);
    }
    offset = node->nextLow | static_cast<uint32_t>(node->nextHigh) << 16;
  }

  // Put the merged blocks back, in list order.
  for (uint32_t offset = head; offset != 0;) {
    FreeBlock* node = block(offset);
    uint32_t next = node->nextLow | static_cast<uint32_t>(node->nextHigh) << 16;
    insertFreeRun(offset, node->units);
    offset = next;
  }
}
