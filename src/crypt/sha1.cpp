#include "crypt/sha1.h"

#include "common/memory.h"
#include "crypt/cpu_features.h"
#include "crypt/sha1_hardware.h"

namespace {

// Where the schedule is computed when the caller's block must stay as it
// was; process-wide like the other crypto state, and cleared by the final
// step of a hash that used it.
uint32_t preservedSchedule[16];

inline uint32_t rotateLeft(uint32_t value, int count) { return (value << count) | (value >> (32 - count)); }

inline uint32_t readBigEndian(const uint8_t* bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

inline void writeLittleEndian(uint8_t* bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
  bytes[2] = static_cast<uint8_t>(value >> 16);
  bytes[3] = static_cast<uint8_t>(value >> 24);
}

// One compression step. The schedule lives in sixteen words that are
// overwritten as it goes on, so word k ends as W(64 + k); without
// `preserveInput` those words are stored back into the block.
void transform(uint32_t state[5], uint8_t block[64], bool preserveInput) {
  uint32_t localSchedule[16];
  uint32_t* schedule = preserveInput ? preservedSchedule : localSchedule;
  if (cpuHasShaInstructions()) {
    // The instructions leave the same last sixteen schedule words.
    sha1HardwareTransform(state, block, schedule);
  } else {
    // Worked on in a local copy, which the compiler keeps in registers.
    uint32_t w[16];
    for (int t = 0; t < 16; t++) w[t] = readBigEndian(block + 4 * t);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    // Unrolled whole, each round's function and constant are fixed.
#pragma GCC unroll 80
    for (int t = 0; t < 80; t++) {
      if (t >= 16) w[t & 15] = rotateLeft(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
      uint32_t f, k;
      if (t < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (t < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const uint32_t temp = rotateLeft(a, 5) + f + e + k + w[t & 15];
      e = d;
      d = c;
      c = rotateLeft(b, 30);
      b = a;
      a = temp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    for (int k = 0; k < 16; k++) schedule[k] = w[k];
    wipeMemory(w, sizeof(w));
  }

  if (!preserveInput) {
    for (int k = 0; k < 16; k++) writeLittleEndian(block + 4 * k, localSchedule[k]);
    wipeMemory(localSchedule, sizeof(localSchedule));
  }
}

}  // namespace

void sha1Init(Sha1* context) {
  context->state[0] = 0x67452301;
  context->state[1] = 0xEFCDAB89;
  context->state[2] = 0x98BADCFE;
  context->state[3] = 0x10325476;
  context->state[4] = 0xC3D2E1F0;
  context->bitCount[0] = context->bitCount[1] = 0;
}

void sha1Update(Sha1* context, uint8_t* data, size_t length, bool preserveInput) {
  size_t j = (context->bitCount[0] >> 3) & 63;
  const uint32_t lowBits = static_cast<uint32_t>(length << 3);
  context->bitCount[0] += lowBits;
  if (context->bitCount[0] < lowBits) context->bitCount[1]++;
  context->bitCount[1] += static_cast<uint32_t>(length >> 29);

  size_t i = 0;
  if (j + length >= 64) {
    i = 64 - j;
    copyMemory(context->buffer + j, data, i);
    transform(context->state, context->buffer, preserveInput);
    for (; i + 63 < length; i += 64) transform(context->state, data + i, preserveInput);
    j = 0;
  }
  if (i < length) copyMemory(context->buffer + j, data + i, length - i);
}

void sha1Final(Sha1* context, uint32_t digest[5], bool preserveInput) {
  uint8_t countBytes[8];
  for (int i = 0; i < 8; i++)
    countBytes[i] = static_cast<uint8_t>(context->bitCount[i < 4 ? 1 : 0] >> ((3 - (i & 3)) * 8));
  uint8_t padding = 0x80;
  sha1Update(context, &padding, 1, preserveInput);
  while ((context->bitCount[0] & 511) != 448) {
    padding = 0;
    sha1Update(context, &padding, 1, preserveInput);
  }
  sha1Update(context, countBytes, 8, preserveInput);
  for (int i = 0; i < 5; i++) digest[i] = context->state[i];

  wipeMemory(context, sizeof(*context));
  wipeMemory(countBytes, sizeof(countBytes));
  if (preserveInput) {
    // Hashing the cleared buffer overwrites the schedule of the last block;
    // the state it leaves is cleared again.
    transform(context->state, context->buffer, true);
    wipeMemory(context->state, sizeof(context->state));
  }
}
