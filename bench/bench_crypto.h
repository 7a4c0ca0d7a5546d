// CRC-32, AES-128-CBC decryption and the key derivation against zlib and
// OpenSSL.
#pragma once

#include <cstdint>
#include <vector>

#include "bench_timer.h"

bool benchCrc(const std::vector<uint8_t>& data, const BenchSettings& settings);
bool benchAes(const std::vector<uint8_t>& data, const BenchSettings& settings);
bool benchKeyDerivation(const BenchSettings& settings);
