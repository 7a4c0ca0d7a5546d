/*
 * Runs CBC decryption with AESDEC and AESDECLAST, which expect round keys in the equivalent
 * inverse cipher form that initCipher produces; the same roundKeys therefore serve this path and
 * the table path. Blocks are handled four at a time, then one at a time. The last ciphertext block
 * is written back to chain for the next call.
 */
#include "crypt/aes_hardware.h"

#include "crypt/vector_code.h"

#if defined(__x86_64__) || defined(__i386__)

#include <wmmintrin.h>


__attribute__((target("aes,sse2"))) VOK_REALIGN_STACK void aesHardwareDecryptCbc(const uint8_t roundKeys[11][16],
                                                                                 uint8_t chain[16], uint8_t* buffer,
                                                                                 int blocks) {
  __m128i keys[11];
  for (int round = 0; round < 11; round++)
    keys[round] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys[round]));
  __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain));
  __m128i* data = reinterpret_cast<__m128i*>(buffer);

  // CBC decryption has no dependency between blocks, so four run
  // interleaved to keep the AES unit busy.
  int i = 0;
  // Each plaintext is xor-ed with the ciphertext before it: the first block of the group with
  // previous, the others with c0 to c2. All four are loaded before any store, so writing in place
  // loses nothing.
  for (; i + 4 <= blocks; i += 4) {
    const __m128i c0 = _mm_loadu_si128(data + i), c1 = _mm_loadu_si128(data + i + 1);
    const __m128i c2 = _mm_loadu_si128(data + i + 2), c3 = _mm_loadu_si128(data + i + 3);
    // Round key 10 is added first; aesdec then applies rounds 9 to 1, and aesdeclast finishes with
    // round key 0.
    __m128i x0 = _mm_xor_si128(c0, keys[10]), x1 = _mm_xor_si128(c1, keys[10]);
    __m128i x2 = _mm_xor_si128(c2, keys[10]), x3 = _mm_xor_si128(c3, keys[10]);
    for (int round = 9; round >= 1; round--) {
      x0 = _mm_aesdec_si128(x0, keys[round]);
      x1 = _mm_aesdec_si128(x1, keys[round]);
      x2 = _mm_aesdec_si128(x2, keys[round]);
      x3 = _mm_aesdec_si128(x3, keys[round]);
    }
    x0 = _mm_xor_si128(_mm_aesdeclast_si128(x0, keys[0]), previous);
    x1 = _mm_xor_si128(_mm_aesdeclast_si128(x1, keys[0]), c0);
    x2 = _mm_xor_si128(_mm_aesdeclast_si128(x2, keys[0]), c1);
    x3 = _mm_xor_si128(_mm_aesdeclast_si128(x3, keys[0]), c2);
    _mm_storeu_si128(data + i, x0);
    _mm_storeu_si128(data + i + 1, x1);
    _mm_storeu_si128(data + i + 2, x2);
    _mm_storeu_si128(data + i + 3, x3);
    previous = c3;
  }
  // This loop takes the 1 to 3 blocks that are left. With 7 blocks, the loop above handles four
  // and this one three.
  for (; i < blocks; i++) {
    const __m128i c = _mm_loadu_si128(data + i);
    __m128i x = _mm_xor_si128(c, keys[10]);
    for (int round = 9; round >= 1; round--) x = _mm_aesdec_si128(x, keys[round]);
    _mm_storeu_si128(data + i, _mm_xor_si128(_mm_aesdeclast_si128(x, keys[0]), previous));
    previous = c;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), previous);
  // Round keys copied to the stack are not left there.
  for (int round = 0; round < 11; round++) keys[round] = _mm_setzero_si128();
  // The empty asm statement reads keys from memory, so the zeroing stores cannot be dropped as
  // dead.
  __asm__ __volatile__("" : : "m"(keys) : "memory");
}

#else

// Other processors never report the instructions, so this is not reached.
void aesHardwareDecryptCbc(const uint8_t (*)[16], uint8_t*, uint8_t*, int) {}

#endif
