#include "archive/marker.h"

namespace {

const uint8_t kMarkerMask = 0x5A;
const uint8_t kMaskedMarker[kMarkerSize] = {
    'V' ^ kMarkerMask, 'o' ^ kMarkerMask, 'k' ^ kMarkerMask, '!' ^ kMarkerMask,
    0x1A ^ kMarkerMask, 0x07 ^ kMarkerMask, 0x00 ^ kMarkerMask,
};
// Read through a volatile so that the compiler cannot fold the unmasked
// marker back into a constant.
volatile uint8_t markerMask = kMarkerMask;

}  // namespace

bool isMarker(const uint8_t* bytes) {
  if ((bytes[0] ^ kMaskedMarker[0]) != kMarkerMask) return false;  // the quick test of the scan
  const uint8_t mask = markerMask;
  for (int i = 1; i < kMarkerSize; i++)
    if ((bytes[i] ^ mask) != kMaskedMarker[i]) return false;
  return true;
}

void copyMarker(uint8_t* out) {
  const uint8_t mask = markerMask;
  for (int i = 0; i < kMarkerSize; i++) out[i] = kMaskedMarker[i] ^ mask;
}
