// One file block: selection, a safe destination name, the folder or the
// output file, the data through the decoder, the CRC verdict, time and
// attributes. Entries of a solid archive that are not written are still
// decoded so that the files after them decode correctly.
#include "archive/archive_reader.h"
#include "archive/disk_file.h"
#include "archive/encodings.h"
#include "archive/item_start.h"
#include "common/error_state.h"
#include "common/front_end.h"
#include "common/messages.h"
#include "common/path_names.h"
#include "common/strings.h"
#include "extract/destination.h"
#include "extract/extractor.h"
#include "extract/file_system.h"
#include "extract/folder_times.h"

namespace {

// Unpack versions of the 2.9 method; stored entries are accepted whatever
// their version.
const int kVersion29 = 29;
const int kVersion36 = 36;
// Output is sized in advance unless the entry claims to unpack to more
// than this many times its packed size, and large files only when their
// data lies in this volume.
const uint64_t kPresizeRatio = 2048;
const uint64_t kPresizeLargeFile = 100000000;
// Sizing in advance keeps a large file from growing piece by piece; a file
// smaller than this is written in a few pieces anyway, and the sizing would
// cost more system calls than the writing.
const uint64_t kPresizeSmallFile = 1048576;

bool isSupportedMethod(const FileBlock& block) {
  return block.unpackVersion == kVersion29 || block.unpackVersion == kVersion36 || block.method == kMethodStored;
}

// The name the entry gets: the Unicode name when the block has one that the
// file system can take, and its ANSI form for messages when that is usable
// too; `nameW` stays empty otherwise. A Unicode name with a colon past the
// drive position (a stream of another file), a wildcard or a control
// character is not used: the entry then takes the 8-bit route, whose
// unusable names are repaired before anything is created.
void chooseNames(const FileBlock& block, char* name8, WideChar* nameW) {
  copyTextMax(name8, block.fileName, kPathCapacity);
  nameW[0] = 0;
  if ((block.flags & kFileUnicodeName) != 0) {
    safePathW(block.fileNameW, nameW);
    if (!isUsableName(nameW)) {
      nameW[0] = 0;
    } else {
      char converted[kPathCapacity];
      if (wideToAnsi(nameW, converted, kPathCapacity) && isUsableName(converted))
        copyTextMax(name8, converted, kPathCapacity);
    }
  }
  char safe[kPathCapacity];
  safePath(name8, safe);
  copyTextMax(name8, safe, kPathCapacity);
}

}  // namespace

bool Extractor::extractFile(ExtractOptions& options, ArchiveReader& reader) {
  FileBlock& block = reader.fileBlock;
  previousExtracted = false;
  previousTested = false;
  if (signatureSeen) return false;
  if (matchedCount >= options.fileMasks.count() && allMatchesExact) return false;

  // The masks and every name below work on the ANSI form of the name.
  toAnsi(block.fileName, block.fileName);
  bool selected = selectEntry(options, block);
  char name8[kPathCapacity];
  WideChar nameW[kPathCapacity];
  chooseNames(block, name8, nameW);

  if (reader.isVolumeLabel()) {
    // A label has no data of its own to extract; step over whatever its
    // header claims rather than reading it as the next header.
    reader.skipBlock();
    return true;
  }
  // An older version of a file is never extracted.
  if ((block.flags & kFileVersion) != 0) selected = false;
  reader.normalizeAttributes();
  goToData(reader);

  DataUse use = kPassOver;
  // Entries of a solid archive that are not selected still pass through
  // the decoder: the files after them depend on it.
  if (selected || reader.solid) {
    if (selected && options.adjustNames != nullptr) options.adjustNames(name8, nameW);
    if (!startEntry(block, name8, !selected)) return false;
    setDestination(name8, nameW);

    bool wanted = selected && (block.flags & kFileSplitBefore) == 0;
    if (!isSupportedMethod(block)) {
      reportError(kMsgUnknownMethod, name8);
      wanted = false;
      errorState().setCode(kExitWarning);
    }
    if (reader.isDirectory()) {
      if (wanted && !testRun) extractFolder(reader);
      previousTested = wanted && testRun;
      // A folder has no data; step over whatever its header claims rather
      // than reading it as the next header.
      reader.skipBlock();
      return true;
    }

    DiskFile output;
    bool replacing = false;
    use = chooseDataUse(reader, wanted, output, &replacing);
    if (use != kPassOver) unpackEntry(reader, use, output, replacing, name8);
    // `output` goes here: a file that failed its check is still open and
    // is deleted with it.
  }

  if (selected) matchedCount++;
  if (volumeSwitchFailed || !reader.isOpen()) return false;
  if (use == kPassOver) reader.skipBlock();
  return true;
}

bool Extractor::selectEntry(ExtractOptions& options, const FileBlock& block) {
  bool matched = false;
  bool exact = false;
  selectFile(options, block, &matched, &exact);
  if (matched && !exact) allMatchesExact = false;
  return matched;
}

void Extractor::goToData(ArchiveReader& reader) {
  const FileBlock& block = reader.fileBlock;
  // Whatever happens to the entry, the walk needs to know whether it goes
  // on in the next volume.
  continueToNextVolume = (block.flags & kFileSplitAfter) != 0;
  volumeSwitchFailed = false;
  reader.seek(reader.nextBlockStart - static_cast<int64_t>(block.fullPackedSize), os::kSeekBegin);
}

bool Extractor::startEntry(const FileBlock& block, const char* name8, bool skipping) {
  FrontEnd* ui = frontEnd();
  if (ui != nullptr && !ui->fileStart(name8, skipping)) return false;
  if ((block.flags & kFileEncrypted) == 0 || password[0] != 0) return true;
  if (ui == nullptr || !ui->askPassword(kPasswordForFile, name8, password, kPasswordCapacity)) {
    password[0] = 0;
    // The line is shown even though the cancelled prompt asked to stop.
    if (ui != nullptr) ui->logError(nullptr);
    logError(kMsgWrongPassword, name8);
    return false;
  }
  password[kPasswordCapacity - 1] = 0;
  return true;
}

void Extractor::setDestination(const char* name8, const WideChar* nameW) {
  copyTextMax(destName, name8, kPathCapacity);
  copyTextMax(destNameW, nameW, kPathCapacity);
}

Extractor::DataUse Extractor::chooseDataUse(ArchiveReader& reader, bool wanted, DiskFile& output,
                                            bool* replacing) {
  DataUse use = kPassOver;
  if (wanted && testRun) use = kTest;
  else if (wanted && createOutput(reader, output, replacing)) use = kWrite;
  if (use == kPassOver && reader.solid) use = kKeepSolidStream;
  return use;
}

void Extractor::unpackEntry(ArchiveReader& reader, DataUse use, DiskFile& output, bool replacing,
                            const char* name8) {
  const FileBlock& block = reader.fileBlock;
  if (use != kKeepSolidStream) {
    if (use == kWrite && output.isDevice()) fileWriteFailed(destName);
    extractedCount++;
  }
  startItemData(*this, block, block.fullPackedSize, password);
  setSource(&reader.fileData, &output);
  testMode = use != kWrite;
  skipMode = use == kKeepSolidStream;

  if (use == kWrite) presize(reader, output);
  unpackData(reader);
  outputFile = nullptr;
  previousTested = use == kTest;
  if (use == kKeepSolidStream) return;

  // After a volume switch the block is the last part's, which carries the
  // CRC of the whole file.
  if (!unpackedCrcMatches(block.dataCrc)) {
    if ((block.flags & kFileEncrypted) != 0) reportError(kMsgEncryptedCrcFailed, name8);
    else reportError(kMsgCrcFailed, name8);
    errorState().setCode(kExitDamaged);
    return;
  }
  if (use == kWrite) finishOutput(block, output, replacing);
}

void Extractor::presize(ArchiveReader& reader, DiskFile& output) {
  const FileBlock& block = reader.fileBlock;
  if (!reader.brokenHeader && block.fullUnpackedSize >= kPresizeSmallFile &&
      block.fullPackedSize > block.fullUnpackedSize / kPresizeRatio &&
      (block.fullUnpackedSize < kPresizeLargeFile || reader.length() > static_cast<int64_t>(block.fullPackedSize)))
    output.preallocate(static_cast<int64_t>(block.fullUnpackedSize));
}

void Extractor::finishOutput(const FileBlock& block, DiskFile& output, bool replacing) {
  output.closeWithTimesAndAttributes(&block.modified, nullptr, nullptr, block.attributes);
  if (!replacing || putInPlace(output, destName, destNameW[0] != 0 ? destNameW : nullptr)) {
    previousExtracted = true;
  } else {
    reportCreateFailure(destName);
    errorState().setCode(kExitCannotCreate);
  }
}

void Extractor::unpackData(ArchiveReader& reader) {
  const FileBlock& block = reader.fileBlock;
  // Nothing of a file that began in an earlier volume lies in this one.
  if ((block.flags & kFileSplitBefore) == 0) {
    if (block.method == kMethodStored) copyStored(block.fullUnpackedSize);
    else if (!writeDecodedAhead(reader))
      decodeFile(block.unpackVersion, (block.flags & kFileSolid) != 0, block.fullUnpackedSize);
  }
  if (reader.isOpen()) reader.skipBlock();
}

bool Extractor::createOutput(ArchiveReader& reader, DiskFile& output, bool* replacing) {
  const FileBlock& block = reader.fileBlock;
  bool refused = false;
  // A name the file system cannot take as it stands (a colon would write a
  // stream of another file) is not tried: it goes straight to the repair.
  bool created = false;
  if (destinationUsable())
    created = createDestination(&output, destName, block.dosTime, block.fullUnpackedSize, &refused,
                                destNameW[0] != 0 ? destNameW : nullptr, replacing);
  if (created) return true;
  if (refused) return false;
  reportCreateFailure(destName);
  errorState().setCode(kExitCannotCreate);
  if (isUsableName(destName)) return false;
  makeUsable(destName);
  destNameW[0] = 0;
  makePath(destName, nullptr, true);
  if (createDestination(&output, destName, block.dosTime, block.fullUnpackedSize, &refused, nullptr, replacing))
    return true;
  reportCreateFailure(destName);
  return false;
}

bool Extractor::destinationUsable() const {
  return destNameW[0] != 0 ? isUsableName(destNameW) : isUsableName(destName);
}

void Extractor::extractFolder(ArchiveReader& reader) {
  const FileBlock& block = reader.fileBlock;
  extractedCount++;
  bool made = false;
  bool exists = false;
  // A folder name with a colon past the drive position would name a stream
  // of another entry; such a folder is not created.
  if (destinationUsable()) {
    const WideChar* wide = destNameW[0] != 0 ? destNameW : nullptr;
    made = makeFolder(destName, wide, block.attributes) == kFolderCreated;
    if (!made) {
      const uint32_t attributes = getAttributes(destName, wide);
      exists = attributes != os::kNoAttributes;
      if (exists && !isFolderAttributes(attributes)) {
        bool refused = false;
        createDestination(nullptr, destName, block.dosTime, 0, &refused, destNameW);
        exists = false;
        wide = destNameW[0] != 0 ? destNameW : nullptr;
      }
      makePath(destName, wide, true);
      made = makeFolder(destName, wide, block.attributes) == kFolderCreated;
    }
    if (made) {
      previousExtracted = true;
    } else if (exists) {
      setAttributes(destName, wide, block.attributes);
      previousExtracted = true;
    }
  }
  if (!previousExtracted) {
    reportError(kMsgCannotCreateFolder, destName);
    errorState().setCode(kExitCannotCreate);
    return;
  }
  setFolderTimes(destName, &block.modified, nullptr, nullptr);
}
