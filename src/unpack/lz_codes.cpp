/*
 * Fills the global distance slot tables on the first call; later calls return at once, and the
 * values follow the same rule as kDistanceSlotTable.
 */
#include "unpack/lz_codes.h"

uint32_t distanceBase[kDistanceSlots];
uint8_t distanceBits[kDistanceSlots];

namespace {
bool distanceSlotsBuilt = false;
}

void buildDistanceSlots() {
  if (distanceSlotsBuilt) return;
  // Slots per extra-bit count 0..18.
  const uint8_t slotsPerBits[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
  int slot = 0;
  uint32_t base = 0;
  for (int bits = 0; bits < 19; bits++) {
    for (int i = 0; i < slotsPerBits[bits]; i++) {
      distanceBase[slot] = base;
      distanceBits[slot] = uint8_t(bits);
      // Bases run 0, 1, 2, 3, then 4 and 6 with 1 bit, then 8 and 12 with 2 bits.
      base += 1u << bits;
      slot++;
    }
  }
  distanceSlotsBuilt = true;
}
