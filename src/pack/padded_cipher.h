// Encryption as the reader undoes it: AES-128 CBC under the key and IV
// derived from a password and an optional salt, over data zero-filled to
// whole 16-byte blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/archive_writer.h"

// `salt` may be null. The result is `bytes` filled with zeros up to a
// multiple of 16 and encrypted.
std::vector<uint8_t> encryptPadded(const std::string& password, const SaltBytes* salt, bool preserveInput,
                                   std::vector<uint8_t> bytes);

// Wipes and forgets the keys encryptPadded derived and keeps for the next
// call (and the passwords they were made from): when the run ends.
void forgetDerivedKeys();
