#include "pack/padded_cipher.h"

#include <stdexcept>

std::vector<uint8_t> encryptPadded(const std::string&, const SaltBytes*, bool, std::vector<uint8_t>) {
  throw std::logic_error("archive writer: encryption is not available yet");
}
