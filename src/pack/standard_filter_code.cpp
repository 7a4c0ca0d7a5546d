#include "pack/standard_filter_code.h"

#include <stdexcept>
#include <utility>

#include "crypt/crc32.h"
#include "unpack/vm_program.h"

namespace {

// 32 bits of CRC plus 8 bits of XOR check: 40 conditions, affine in the
// message bits, so 40 free bits (5 bytes) settle them.
const int kConditions = 40;

uint64_t conditionsOf(const std::vector<uint8_t>& code) {
  uint8_t parity = 0;
  for (uint8_t byte : code) parity ^= byte;
  return static_cast<uint64_t>(crc32Of(code.data(), code.size())) | (static_cast<uint64_t>(parity) << 32);
}

// Solves for the free bits at byte `first`..first+4 over GF(2); false when
// those positions do not span every condition.
bool solveAt(std::vector<uint8_t>& code, size_t first, uint64_t wanted) {
  for (int i = 0; i < 5; i++) code[first + i] = 0;
  uint64_t base = conditionsOf(code);
  // Column j: how flipping free bit j changes the conditions.
  uint64_t columns[kConditions];
  for (int j = 0; j < kConditions; j++) {
    code[first + j / 8] ^= static_cast<uint8_t>(1 << (j % 8));
    columns[j] = conditionsOf(code) ^ base;
    code[first + j / 8] ^= static_cast<uint8_t>(1 << (j % 8));
  }
  // Gaussian elimination on rows = conditions; each row carries its
  // right-hand side in bit 40.
  uint64_t rows[kConditions];
  uint64_t target = wanted ^ base;
  for (int i = 0; i < kConditions; i++) {
    uint64_t row = 0;
    for (int j = 0; j < kConditions; j++)
      if ((columns[j] >> i) & 1) row |= uint64_t(1) << j;
    if ((target >> i) & 1) row |= uint64_t(1) << kConditions;
    rows[i] = row;
  }
  for (int column = 0; column < kConditions; column++) {
    int pivot = -1;
    for (int i = column; i < kConditions; i++)
      if ((rows[i] >> column) & 1) {
        pivot = i;
        break;
      }
    if (pivot < 0) return false;
    std::swap(rows[pivot], rows[column]);
    for (int i = 0; i < kConditions; i++)
      if (i != column && ((rows[i] >> column) & 1)) rows[i] ^= rows[column];
  }
  for (int j = 0; j < kConditions; j++)
    if ((rows[j] >> kConditions) & 1) code[first + j / 8] ^= static_cast<uint8_t>(1 << (j % 8));
  return true;
}

}  // namespace

std::vector<uint8_t> codeWithCrc(size_t length, uint32_t crc, uint8_t filler) {
  if (length < 6) throw std::invalid_argument("code too short to solve for");
  std::vector<uint8_t> code(length);
  uint32_t state = 0x9E3779B9u ^ filler;
  for (size_t i = 0; i < length; i++) {
    state = state * 1664525u + 1013904223u;
    code[i] = static_cast<uint8_t>(state >> 24);
  }
  // The XOR of all bytes is 0 exactly when the first byte is the XOR of
  // the rest.
  uint64_t wanted = crc;
  for (size_t first = length - 5; first >= 1; first--)
    if (solveAt(code, first, wanted)) return code;
  throw std::runtime_error("no solution for the code bytes");
}

std::vector<uint8_t> standardFilterCode(int kind) {
  for (const VmStandardCode& entry : kVmStandardCodes)
    if (entry.kind == kind) return codeWithCrc(entry.length, entry.crc, static_cast<uint8_t>(kind));
  throw std::invalid_argument("not a standard filter kind");
}
