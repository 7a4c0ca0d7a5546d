#include "crypt/key_derivation.h"

#include "common/memory.h"
#include "crypt/sha1.h"
#include "os/os.h"

void deriveKeyAndIv(const char* password, const uint8_t* salt, bool preserveInput, uint8_t key[16],
                    uint8_t iv[16]) {
  char text[kPasswordCapacity];
  int length = 0;
  while (length < kPasswordCapacity - 1 && password[length] != 0) {
    text[length] = password[length];
    length++;
  }
  text[length] = 0;

  // A password of 127 bytes may need all 127 units and then a terminator;
  // the whole buffer is offered so that the first 127 units are always the
  // ones used, whatever the platform leaves behind after a cut conversion.
  WideChar wide[kPasswordCapacity];
  fillMemory(wide, 0, sizeof(wide));
  os::ansiToWide(text, wide, kPasswordCapacity);
  wide[kPasswordCapacity - 1] = 0;

  uint8_t data[2 * kPasswordCapacity + kSaltSize];
  int dataLength = 0;
  for (int i = 0; wide[i] != 0; i++) {
    data[dataLength++] = static_cast<uint8_t>(wide[i]);
    data[dataLength++] = static_cast<uint8_t>(wide[i] >> 8);
  }
  if (salt != nullptr) {
    copyMemory(data + dataLength, salt, kSaltSize);
    dataLength += kSaltSize;
  }

  // Without preserveInput the same buffer is hashed again every round even
  // though the hash may have overwritten parts of it: keys of such
  // archives were made that way.
  Sha1 context;
  sha1Init(&context);
  const int kRounds = 0x40000;
  for (int i = 0; i < kRounds; i++) {
    sha1Update(&context, data, dataLength, preserveInput);
    uint8_t counter[3] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i >> 16)};
    sha1Update(&context, counter, 3, preserveInput);
    if (i % (kRounds / 16) == 0) {
      Sha1 snapshot = context;
      uint32_t digest[5];
      sha1Final(&snapshot, digest, preserveInput);
      iv[i / (kRounds / 16)] = static_cast<uint8_t>(digest[4]);
    }
  }
  uint32_t digest[5];
  sha1Final(&context, digest, preserveInput);
  for (int w = 0; w < 4; w++)
    for (int b = 0; b < 4; b++) key[4 * w + b] = static_cast<uint8_t>(digest[w] >> (8 * b));

  wipeMemory(digest, sizeof(digest));
  wipeMemory(data, sizeof(data));
  wipeMemory(wide, sizeof(wide));
  wipeMemory(text, sizeof(text));
}
