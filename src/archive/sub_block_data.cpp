// The data areas of named sub-blocks, and the archive comment that carries
// the installer's script.
#include "archive/archive_reader.h"
#include "archive/encodings.h"
#include "archive/item_start.h"
#include "archive/sub_block_unpack.h"
#include "common/error_state.h"
#include "common/messages.h"
#include "common/resource_limits.h"
#include "common/strings.h"
#include "os/os.h"

bool ArchiveReader::readSubBlockData(DynArray<uint8_t>* out, DiskFile* destFile) {
  if (headerCrc != subBlock.crc) {
    reportError(kMsgSubBlockHeaderCorrupt);
    errorState().setCode(kExitDamaged);
    return false;
  }
  if (subBlock.method < kMethodStored || subBlock.method > kMethodBest || subBlock.unpackVersion > 36) {
    reportError(kMsgSubBlockUnknownMethod);
    return false;
  }
  if (subBlock.packedSize == 0 && (subBlock.flags & kFileSplitAfter) == 0) return true;
  // No comment or descriptor is that large: the size is damaged, and the
  // memory is never asked for.
  if (destFile == nullptr && out != nullptr && subBlock.unpackedSize > kMaxHeldSubBlockData) {
    reportError(kMsgSubBlockCrcFailed, name(), subBlock.fileName);
    errorState().setCode(kExitDamaged);
    out->reset();
    return false;
  }

  subDataChannel.reset();
  // Neither memory nor a file: the data is only checked against its CRC.
  subDataChannel.testMode = destFile == nullptr && out == nullptr;
  if (destFile == nullptr && out != nullptr) {
    out->resize(static_cast<int>(subBlock.unpackedSize));
    subDataChannel.setMemoryOutput(out->data(), subBlock.unpackedSize);
  }
  if ((subBlock.flags & kFileEncrypted) != 0 && options->password[0] == 0) return false;
  startItemData(subDataChannel, subBlock, subBlock.packedSize, options->password);
  subDataChannel.progressEnabled = false;
  subDataChannel.setSource(&subData, destFile);

  unpackSubBlock(subDataChannel, subBlock);
  if (!subDataChannel.unpackedCrcMatches(subBlock.dataCrc)) {
    reportError(kMsgSubBlockCrcFailed, name(), subBlock.fileName);
    errorState().setCode(kExitDamaged);
    if (out != nullptr) out->reset();
    return false;
  }
  return true;
}

bool ArchiveReader::readComment(DynArray<uint8_t>& out) {
  if (!hasComment || !isOpen()) return false;
  SavedFilePosition saved(*this);
  if (mainBlock.flags & kMainInHeaderComment) {
    // In-header comments are not supported: the block is read and no text
    // is taken from it.
    seek(static_cast<int64_t>(sfxOffset) + 20, os::kSeekBegin);
    readBlock();
    return false;
  }
  seek(static_cast<int64_t>(sfxOffset) + kMarkerSize + mainBlock.size, os::kSeekBegin);
  if (findSubBlock("CMT") == 0) return false;
  return decodeComment(out) != 0;
}

int ArchiveReader::decodeComment(DynArray<uint8_t>& out) {
  const bool utf16 = (subBlock.attributes & kSubBlockUtf16) != 0;
  if (!readSubBlockData(&out, nullptr)) return 0;
  if (!utf16) return out.size();

  // An odd last byte is dropped; a zero unit ends the text.
  // At most kMaxHeldSubBlockData / 2 units: the buffers below stay small.
  const int units = out.size() / 2;
  DynArray<WideChar> wide;
  wide.resize(units + 1);
  bytesToWide(out.data(), wide.data(), units);
  wide[units] = 0;
  out.resize(4 * units + 1);
  if (units == 0 || !wideToAnsi(wide.data(), reinterpret_cast<char*>(out.data()), 4 * units)) out[0] = 0;
  out[4 * units] = 0;
  out.resize(textLength(reinterpret_cast<const char*>(out.data())));
  return out.size();
}
