// One file block: selection, a safe destination name, the folder or the
// output file, the data through the decoder, the CRC verdict, time and
// attributes. Entries of a solid archive that are not written are still
// decoded so that the files after them decode correctly.
#include "archive/archive_reader.h"
#include "archive/disk_file.h"
#include "archive/encodings.h"
#include "common/error_state.h"
#include "common/front_end.h"
#include "common/messages.h"
#include "common/path_names.h"
#include "common/strings.h"
#include "crypt/crc32.h"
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

  toAnsi(block.fileName, block.fileName);
  char name8[kPathCapacity];
  WideChar nameW[kPathCapacity];
  copyTextMax(name8, block.fileName, kPathCapacity);

  bool matched = false;
  bool exact = false;
  selectFile(options, block, &matched, &exact);
  if (matched && !exact) allMatchesExact = false;

  chooseNames(block, name8, nameW);
  const bool useWide = nameW[0] != 0;

  if (reader.isVolumeLabel()) {
    // A label has no data of its own to extract; step over whatever its
    // header claims rather than reading it as the next header.
    reader.skipBlock();
    return true;
  }
  if ((block.flags & kFileVersion) != 0) matched = false;
  reader.normalizeAttributes();

  continueToNextVolume = (block.flags & kFileSplitAfter) != 0;
  volumeSwitchFailed = false;
  reader.seek(reader.nextBlockStart - static_cast<int64_t>(block.fullPackedSize), os::kSeekBegin);

  bool testOnly = false;
  bool extract = false;
  bool skipSolid = false;
  if (!matched) skipSolid = reader.solid;

  if (matched || reader.solid) {
    FrontEnd* ui = frontEnd();
    if (ui != nullptr && !ui->fileStart(name8, skipSolid)) return false;

    if ((block.flags & kFileEncrypted) != 0 && password[0] == 0) {
      if (ui == nullptr || !ui->askPassword(kPasswordForFile, name8, password, kPasswordCapacity)) {
        password[0] = 0;
        // The line is shown even though the cancelled prompt asked to stop.
        if (ui != nullptr) ui->logError(nullptr);
        logError(kMsgWrongPassword, name8);
        return false;
      }
      password[kPasswordCapacity - 1] = 0;
    }

    copyTextMax(destName, name8, kPathCapacity);
    if (useWide) {
      copyTextMax(destNameW, nameW, kPathCapacity);
    } else {
      destNameW[0] = 0;
    }

    extract = !(skipSolid || (block.flags & kFileSplitBefore) != 0);
    if (!isSupportedMethod(block)) {
      reportError(kMsgUnknownMethod, name8);
      extract = false;
      errorState().setCode(kExitWarning);
    }

    DiskFile output;
    bool replacing = false;
    if (reader.isDirectory()) {
      if (extract && !skipSolid && !testRun) extractFolder(reader);
      previousTested = extract && !skipSolid && testRun;
      // A folder has no data; step over whatever its header claims rather
      // than reading it as the next header.
      reader.skipBlock();
      return true;
    }
    if (extract && testRun) testOnly = true;
    else if (extract) extract = createOutput(reader, output, &replacing);
    if (!extract && reader.solid) skipSolid = testOnly = extract = true;

    if (extract) {
      if (!skipSolid) {
        if (!testOnly && output.isDevice()) fileWriteFailed(destName);
        extractedCount++;
      }
      packedRead = 0;
      unpackedWritten = 0;
      unpackedCrc = kCrcInitial;
      packedCrc = kCrcInitial;
      const bool encrypted = (block.flags & kFileEncrypted) != 0;
      setDecryption(encrypted ? block.unpackVersion : 0, password,
                    (block.flags & kFileSalt) != 0 ? block.salt : nullptr, block.unpackVersion >= kVersion36);
      packedLeft = static_cast<int64_t>(block.fullPackedSize);
      setSource(&reader, &output);
      testMode = testOnly;
      skipMode = skipSolid;

      if (!testOnly && !reader.brokenHeader && block.fullPackedSize > block.fullUnpackedSize / kPresizeRatio &&
          (block.fullUnpackedSize < kPresizeLargeFile ||
           reader.length() > static_cast<int64_t>(block.fullPackedSize)))
        output.preallocate(static_cast<int64_t>(block.fullUnpackedSize));

      unpackData(reader);
      outputFile = nullptr;
      previousTested = testOnly && !skipSolid;

      // After a volume switch the block is the last part's, which carries
      // the CRC of the whole file.
      bool broken = false;
      if (!skipSolid && (unpackedCrc ^ kCrcInitial) != block.dataCrc) {
        if ((block.flags & kFileEncrypted) != 0) reportError(kMsgEncryptedCrcFailed, name8);
        else reportError(kMsgCrcFailed, name8);
        broken = true;
        errorState().setCode(kExitDamaged);
      }
      if (!testOnly && !broken) {
        output.setTimes(&block.modified, nullptr, nullptr);
        output.close();
        output.setAttributes(block.attributes);
        if (!replacing || putInPlace(output, destName, destNameW[0] != 0 ? destNameW : nullptr)) {
          previousExtracted = true;
        } else {
          reportCreateFailure(destName);
          errorState().setCode(kExitCannotCreate);
        }
      }
    }
    // `output` goes here: a file that failed its check is still open and
    // is deleted with it.
  }

  if (matched) matchedCount++;
  if (volumeSwitchFailed || !reader.isOpen()) return false;
  if (!extract && !reader.solid) reader.skipBlock();
  return true;
}

void Extractor::unpackData(ArchiveReader& reader) {
  const FileBlock& block = reader.fileBlock;
  // Nothing of a file that began in an earlier volume lies in this one.
  if ((block.flags & kFileSplitBefore) == 0) {
    if (block.method == kMethodStored) copyStored(block.fullUnpackedSize);
    else decodeFile(block.unpackVersion, (block.flags & kFileSolid) != 0, block.fullUnpackedSize);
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
