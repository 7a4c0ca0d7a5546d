#include "crypt/sha1_hardware.h"

#include "crypt/vector_code.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>


#define VOK_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

namespace {

// Four rounds; the round function (choose, parity, majority, parity) is an
// immediate of the instruction.
VOK_SHA_TARGET inline __m128i fourRounds(__m128i abcd, __m128i e, int group) {
  switch (group / 5) {
    case 0:
      return _mm_sha1rnds4_epu32(abcd, e, 0);
    case 1:
      return _mm_sha1rnds4_epu32(abcd, e, 1);
    case 2:
      return _mm_sha1rnds4_epu32(abcd, e, 2);
    default:
      return _mm_sha1rnds4_epu32(abcd, e, 3);
  }
}

}  // namespace

// The registers hold words with the first one in the highest lane. Group g
// (rounds 4g..4g+3) uses schedule words 4g..4g+3 from message register
// g % 4; the words of group n are built in three steps while groups n-3,
// n-2 and n-1 run: W(t-16) ^ W(t-14), then ^ W(t-8), then ^ W(t-3) and the
// rotation. Register k ends holding group 16 + k, the last sixteen words.
VOK_SHA_TARGET VOK_REALIGN_STACK void sha1HardwareTransform(uint32_t state[5], const uint8_t block[64],
                                                            uint32_t lastSchedule[16]) {
  const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  const __m128i eStart = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  const __m128i abcdStart = abcd;
  __m128i message[4];
  for (int k = 0; k < 4; k++)
    message[k] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k)), byteSwap);

  __m128i previous = abcd;  // ABCD before the last group's rounds: its A gives the next E
  // Unrolled whole, the group number is a constant in every step.
#pragma GCC unroll 20
  for (int g = 0; g < 20; g++) {
    const __m128i e = g == 0 ? _mm_add_epi32(eStart, message[0]) : _mm_sha1nexte_epu32(previous, message[g & 3]);
    previous = abcd;
    if (g >= 3 && g <= 18) message[(g + 1) & 3] = _mm_sha1msg2_epu32(message[(g + 1) & 3], message[g & 3]);
    abcd = fourRounds(abcd, e, g);
    if (g >= 1 && g <= 16) message[(g + 3) & 3] = _mm_sha1msg1_epu32(message[(g + 3) & 3], message[g & 3]);
    if (g >= 2 && g <= 17) message[(g + 2) & 3] = _mm_xor_si128(message[(g + 2) & 3], message[g & 3]);
  }
  const __m128i e = _mm_sha1nexte_epu32(previous, eStart);
  abcd = _mm_add_epi32(abcd, abcdStart);

  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
  for (int k = 0; k < 4; k++)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lastSchedule + 4 * k), _mm_shuffle_epi32(message[k], 0x1B));
}

#else

// Other processors never report the instructions, so this is not reached.
void sha1HardwareTransform(uint32_t*, const uint8_t*, uint32_t*) {}

#endif
