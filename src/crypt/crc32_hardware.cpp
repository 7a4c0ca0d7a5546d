#include "crypt/crc32_hardware.h"

#include "crypt/crc32.h"
#include "crypt/vector_code.h"

uint64_t crcFoldConstants[4];

namespace {

// x^n modulo the polynomial, in normal (non-reflected) bit order.
uint32_t powerOfXModP(int n) {
  uint32_t value = 1;
  for (int i = 0; i < n; i++) value = (value & 0x80000000) ? (value << 1) ^ 0x04C11DB7 : value << 1;
  return value;
}

uint32_t reverseBits(uint32_t value) {
  uint32_t result = 0;
  for (int i = 0; i < 32; i++) result |= ((value >> i) & 1) << (31 - i);
  return result;
}

uint64_t foldConstant(int n) { return static_cast<uint64_t>(reverseBits(powerOfXModP(n))) << 32; }

}  // namespace

// A 16-byte chunk read little-endian is a polynomial of degree < 128 whose
// bit i is the coefficient of x^(127 - i): the first message bit is the
// highest term. Folding a chunk forward by D bits multiplies its high-term
// half by x^(D+64) and its low-term half by x^D modulo P. In this bit order a
// carry-less product comes out one place short (it stands for the product
// divided by x), so the constants are x^(D+63) and x^(D-1).
void crc32ComputeFoldConstants() {
  crcFoldConstants[0] = foldConstant(512 + 63);
  crcFoldConstants[1] = foldConstant(512 - 1);
  crcFoldConstants[2] = foldConstant(128 + 63);
  crcFoldConstants[3] = foldConstant(128 - 1);
}

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>


namespace {

__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i accumulator, __m128i constants,
                                                             __m128i next) {
  const __m128i high = _mm_clmulepi64_si128(accumulator, constants, 0x00);
  const __m128i low = _mm_clmulepi64_si128(accumulator, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

}  // namespace

__attribute__((target("pclmul,sse4.1"))) VOK_REALIGN_STACK uint32_t crc32UpdateHardware(uint32_t value,
                                                                                       const uint8_t* bytes,
                                                                                       size_t length) {
  if (length < kCrcHardwareMinimum) return crc32UpdateSliced(value, bytes, length);
  if (crcTable[1] == 0) crc32Init();
  const __m128i* data = reinterpret_cast<const __m128i*>(bytes);

  // The running value enters as if it were xor-ed into the first four
  // message bytes of a CRC started at zero.
  __m128i a0 = _mm_xor_si128(_mm_loadu_si128(data), _mm_cvtsi32_si128(static_cast<int>(value)));
  __m128i a1 = _mm_loadu_si128(data + 1);
  __m128i a2 = _mm_loadu_si128(data + 2);
  __m128i a3 = _mm_loadu_si128(data + 3);
  data += 4;
  length -= 64;

  // Four chains folded 64 bytes at a time hide the multiplier's latency.
  const __m128i by512 = _mm_set_epi64x(static_cast<long long>(crcFoldConstants[1]),
                                       static_cast<long long>(crcFoldConstants[0]));
  for (; length >= 64; data += 4, length -= 64) {
    a0 = fold(a0, by512, _mm_loadu_si128(data));
    a1 = fold(a1, by512, _mm_loadu_si128(data + 1));
    a2 = fold(a2, by512, _mm_loadu_si128(data + 2));
    a3 = fold(a3, by512, _mm_loadu_si128(data + 3));
  }
  const __m128i by128 = _mm_set_epi64x(static_cast<long long>(crcFoldConstants[3]),
                                       static_cast<long long>(crcFoldConstants[2]));
  __m128i accumulator = fold(a0, by128, a1);
  accumulator = fold(accumulator, by128, a2);
  accumulator = fold(accumulator, by128, a3);
  for (; length >= 16; data++, length -= 16) accumulator = fold(accumulator, by128, _mm_loadu_si128(data));

  // What is left is congruent to the whole message so far: a 16-byte
  // message of its own, whose CRC from zero is the running value.
  alignas(16) uint8_t folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), accumulator);
  value = crc32UpdateSliced(0, folded, 16);
  return crc32UpdateSliced(value, reinterpret_cast<const uint8_t*>(data), length);
}

#else

uint32_t crc32UpdateHardware(uint32_t value, const uint8_t* bytes, size_t length) {
  return crc32UpdateSliced(value, bytes, length);
}

#endif
