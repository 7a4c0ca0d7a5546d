#include "archive/volume_switch.h"

#include "archive/archive_reader.h"
#include "archive/volume_names.h"
#include "common/error_state.h"
#include "common/front_end.h"
#include "common/messages.h"
#include "common/path_names.h"
#include "common/strings.h"
#include "unpack/unpack_io.h"

namespace {

// Split parts of archives made by versions before 2.0 carry no packed CRC.
const int kFirstVersionWithPackedCrc = 20;
const uint32_t kNoPackedCrc = 0xFFFFFFFF;

bool openVolume(ArchiveReader& reader, const char* name) { return reader.open(name, nullptr, false, false); }

// Opens the volume after `previousName`; asks the user while it is missing.
bool openNextVolume(ArchiveReader& reader, const char* previousName, bool oldScheme) {
  char candidate[kPathCapacity];
  copyTextMax(candidate, previousName, kPathCapacity);
  makeNextVolumeName(candidate, oldScheme);
  if (openVolume(reader, candidate)) return true;
  // A set whose later volumes carry old-scheme names.
  char oldSchemeName[kPathCapacity];
  copyTextMax(oldSchemeName, previousName, kPathCapacity);
  makeNextVolumeName(oldSchemeName, true);
  if (openVolume(reader, oldSchemeName)) return true;
  FrontEnd* ui = frontEnd();
  for (;;) {
    if (ui == nullptr || !ui->askNextVolume(candidate)) return false;
    candidate[kPathCapacity - 1] = 0;
    if (openVolume(reader, candidate)) return true;
  }
}

void announceVolume(const char* volumeName) {
  FrontEnd* ui = frontEnd();
  if (ui == nullptr) return;
  const char* format = ui->messageText(kMsgExtractingFrom);
  if (format == nullptr || format[0] == 0) return;
  char line[kPathCapacity];
  formatText(line, format, nameOf(volumeName));
  ui->logText(line);
}

}  // namespace

bool switchToNextVolume(ArchiveReader& reader, UnpackIO* io) {
  const int previousType = reader.blockType;
  FileBlock& governing = previousType == kBlockSub ? reader.subBlock : reader.fileBlock;
  const bool split =
      (previousType == kBlockFile || previousType == kBlockSub) && (governing.flags & kFileSplitAfter) != 0;

  if (io != nullptr && split && governing.unpackVersion >= kFirstVersionWithPackedCrc &&
      governing.dataCrc != kNoPackedCrc && !io->packedCrcMatches(governing.dataCrc))
    reportError(kMsgPackedCrcFailed, governing.fileName);

  const int64_t position = reader.tell();
  char previousName[kPathCapacity];
  WideChar previousNameW[kPathCapacity];
  copyTextMax(previousName, reader.name(), kPathCapacity);
  copyTextMax(previousNameW, reader.wideName(), kPathCapacity);
  reader.close();

  const bool oldScheme = (reader.mainBlock.flags & kMainNewNumbering) == 0;
  if (!openNextVolume(reader, previousName, oldScheme)) {
    reportError(kMsgVolumeAbsent);
    if (reader.open(previousName, previousNameW, false, false)) reader.seek(position, os::kSeekBegin);
    return false;
  }

  reader.requireArchive();
  announceVolume(reader.name());

  const int headerSize = split ? reader.findBlock(previousType) : reader.readBlock();
  const bool found = headerSize > 0;
  if (found && reader.blockType == kBlockFile) {
    reader.normalizeAttributes();
    reader.seek(reader.nextBlockStart - static_cast<int64_t>(reader.fileBlock.fullPackedSize), os::kSeekBegin);
  }

  if (io != nullptr) {
    // No continuation in this volume: nothing more of the item to read,
    // rather than reading whatever follows as its data. (The data path
    // switches only once it has read all of the part: nothing was left.)
    if (found && previousType != kBlockEnd)
      io->startPart(static_cast<int64_t>(governing.fullPackedSize), (governing.flags & kFileSplitAfter) != 0);
    else
      io->startPart(0, false);
    io->progressTotal = static_cast<uint64_t>(reader.length());
  }
  return true;
}
