/*
 * UnpackIO stands between a decoder and the archive: readPacked pulls packed bytes from a
 * PackedSource, crosses into the next volume when a part ends and the item goes on, and decrypts
 * them; writeUnpacked sends unpacked bytes to a sink or a caller's memory buffer. Both keep byte
 * counts and a CRC and report progress. startItem clears the unpacked side and then calls
 * startPart, which clears only the packed side.
 */
#include "unpack/unpack_io.h"

#include "common/dyn_array.h"
#include "common/error_state.h"
#include "common/front_end.h"
#include "common/memory.h"
#include "crypt/crc32.h"

namespace {

// copyStored reads through a buffer of this size, at most this many bytes per readPacked call.
const int kStoredCopyBuffer = 65536;

}  // namespace

UnpackIO::UnpackIO() { reset(); }

void UnpackIO::reset() {
  source = nullptr;
  outputFile = nullptr;
  packedLeft = 0;
  packedRead = 0;
  unpackedWritten = 0;
  unpackedCrc = kCrcInitial;
  packedCrc = kCrcInitial;
  testMode = false;
  skipMode = false;
  memoryOutput = false;
  memoryBuffer = nullptr;
  memoryCapacity = 0;
  continueToNextVolume = false;
  volumeSwitchFailed = false;
  progressEnabled = true;
  progressTotal = 0;
  decryptVersion = 0;
  // A fresh key schedule and chain; the object holds no resources.
  decryptor.~AesDecryptor();
  new (&decryptor) AesDecryptor();
  lastWriteData = nullptr;
  lastWriteSize = 0;
}

void UnpackIO::setSource(PackedSource* newSource, UnpackedSink* newOutputFile) {
  if (newSource != nullptr) source = newSource;
  if (newOutputFile != nullptr) outputFile = newOutputFile;
}

void UnpackIO::setMemoryOutput(uint8_t* buffer, size_t capacity) {
  memoryOutput = true;
  memoryBuffer = buffer;
  memoryCapacity = capacity;
}

void UnpackIO::setDecryption(int version, const char* password, const uint8_t* salt, bool newKeyScheme) {
  // An empty password counts as none: decryptVersion stays 0, and readPacked then does not
  // decrypt.
  const bool hasPassword = password != nullptr && password[0] != 0;
  decryptVersion = hasPassword ? version : 0;
  if (hasPassword) decryptor.deriveKey(password, salt, newKeyScheme, version < 29);
}

void UnpackIO::startItem(int64_t packedSize, bool continues) {
  unpackedWritten = 0;
  unpackedCrc = kCrcInitial;
  startPart(packedSize, continues);
}

void UnpackIO::startPart(int64_t packedSize, bool continues) {
  packedRead = 0;
  packedCrc = kCrcInitial;
  packedLeft = packedSize;
  continueToNextVolume = continues;
}

int UnpackIO::readPacked(uint8_t* buffer, int count) {
  int total = 0;
  bool failed = false;
  if (count > 0) {
    uint8_t* position = buffer;
    int wanted = count;
    for (;;) {
      int amount = wanted;
      // The read is clamped to what is left of the part, and a negative remainder reads nothing:
      // with 100 bytes left and 4096 asked for, 100 are read.
      if (packedLeft < amount) amount = static_cast<int>(packedLeft < 0 ? 0 : packedLeft);
      if (source == nullptr || !source->sourceOpen()) return -1;
      const int got = source->readPackedBytes(position, amount);
      if (got < 0) {
        failed = true;
        break;
      }
      if (source->itemContinues()) packedCrc = crc32Update(packedCrc, position, static_cast<size_t>(got));
      packedRead += got;
      total += got;
      packedLeft -= got;
      // Goes on only when the part is used up and the item continues. After the switch, the rest
      // is read into the same buffer: 4096 wanted and 100 got leaves 3996 to read at buffer + 100.
      if (packedLeft != 0 || !continueToNextVolume) break;
      if (!switchToNextVolume()) {
        volumeSwitchFailed = true;
        return -1;
      }
      if (got >= wanted) break;
      position += got;
      wanted -= got;
    }
  }

  if (source != nullptr && progressEnabled) {
    if (FrontEnd* ui = frontEnd())
      ui->progress(progressTotal, static_cast<uint64_t>(source->itemStart()) + packedRead, source->itemUnpackedSize(),
                   unpackedWritten);
  }
  // Whole 16-byte blocks are decrypted, so the buffer must hold the rounded length: a total of 100
  // decrypts 112 bytes.
  if (!failed && decryptVersion != 0 && total > 0) decryptor.decryptBlocks(buffer, (total + 15) & ~15);
  keepResponsive();
  return failed ? -1 : total;
}

void UnpackIO::writeUnpacked(const uint8_t* data, size_t size) {
  lastWriteData = data;
  lastWriteSize = size;
  if (memoryOutput) {
    if (size <= memoryCapacity) {
      if (size > 0) copyMemory(memoryBuffer, data, size);
      memoryBuffer += size;
      memoryCapacity -= size;
    } else {
      // A block that does not fit is dropped whole, and so is everything
      // after it: later blocks would land at the wrong place. The CRC of the
      // item then tells.
      memoryCapacity = 0;
    }
  } else if (!testMode && outputFile != nullptr) {
    outputFile->writeUnpackedBytes(data, size);
  }
  unpackedWritten += size;
  // In skip mode the unpacked CRC is not updated.
  if (!skipMode) unpackedCrc = crc32Update(unpackedCrc, data, size);
  keepResponsive();
}

void UnpackIO::copyStored(uint64_t unpackedSize) {
  DynArray<uint8_t> buffer(kStoredCopyBuffer);
  uint64_t remaining = unpackedSize;
  for (;;) {
    const int got = readPacked(buffer.data(), kStoredCopyBuffer);
    if (got <= 0) break;
    // Only what the item still owes is written: with 1000 bytes remaining, a read of 65536 writes
    // 1000. Reads after that write nothing until readPacked returns 0 or fails.
    const size_t writeSize = static_cast<uint64_t>(got) < remaining ? static_cast<size_t>(got) : static_cast<size_t>(remaining);
    writeUnpacked(buffer.data(), writeSize);
    remaining -= writeSize;
  }
}
