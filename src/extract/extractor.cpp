#include "extract/extractor.h"

#include "archive/archive_reader.h"
#include "archive/volume_switch.h"
#include "common/error_state.h"
#include "common/memory.h"
#include "common/path_names.h"
#include "common/strings.h"
#include "crypt/derived_key_cache.h"
#include "extract/sub_blocks.h"

namespace {

// The command letter of a run that only decodes and checks every file.
const char kCommandTest = 'T';

}  // namespace

Extractor::Extractor()
    : extractedCount(0),
      matchedCount(0),
      allMatchesExact(true),
      previousExtracted(false),
      previousTested(false),
      signatureSeen(false),
      decodedAhead(nullptr),
      testRun(false),
      walkedReader(nullptr),
      decoder(nullptr) {
  archiveName[0] = 0;
  archiveNameW[0] = 0;
  password[0] = 0;
  destName[0] = 0;
  destNameW[0] = 0;
  createDecoder();
}

Extractor::~Extractor() {
  destroyDecoder();
  wipeMemory(password, sizeof(password));
}

bool Extractor::switchToNextVolume() {
  if (walkedReader == nullptr) return false;
  stopDecodingAhead();
  if (!::switchToNextVolume(*walkedReader, this)) return false;
  // The blocks after this part of the file are the next volume's.
  startDecodingAhead(*walkedReader, walkedReader->nextBlockStart);
  return true;
}

void Extractor::run(ExtractOptions& options) {
  testRun = options.command == kCommandTest;
  // Every name below comes from the archive; links already in the
  // destination are entries to replace, never ways out of it.
  os::followLinksUnderCurrentFolder(false);
  options.archiveNames.rewind();
  while (options.archiveNames.next(archiveName, archiveNameW, kPathCapacity)) {
    // A password typed for one archive's headers does not carry over to the
    // next archive.
    char savedPassword[kPasswordCapacity];
    ScopedSecret savedSecret(savedPassword, sizeof(savedPassword));
    copyMemory(savedPassword, options.password, sizeof(savedPassword));
    walkArchive(options);
    copyMemory(options.password, savedPassword, sizeof(savedPassword));
    wipeMemory(savedPassword, sizeof(savedPassword));
  }
  os::followLinksUnderCurrentFolder(true);
  // Keys derived from the passwords serve this run only.
  clearDerivedKeyCache();
  if (extractedCount == 0) errorState().setCode(kExitWarning);
}

void Extractor::walkArchive(ExtractOptions& options) {
  ArchiveReader reader(&options);
  if (!reader.openReported(archiveName, archiveNameW)) {
    errorState().setCode(kExitOpenError);
    return;
  }
  if (!reader.recognize(true)) {
    if (hasExtension(archiveName, "vok")) errorState().setCode(kExitWarning);
    return;
  }
  if (!reader.isOpen()) return;

  progressTotal = static_cast<uint64_t>(reader.length());
  matchedCount = 0;
  if (options.password[0] != 0) copyMemory(password, options.password, sizeof(password));
  continueToNextVolume = false;
  previousExtracted = false;
  previousTested = false;
  signatureSeen = false;
  allMatchesExact = true;
  walkedReader = &reader;
  setSource(&reader.fileData, nullptr);
  startDecodingAhead(reader, reader.tell());

  for (;;) {
    const int headerSize = reader.readBlock();
    if (!processBlock(options, reader, headerSize)) break;
  }
  stopDecodingAhead();
  // The reader goes with this call; nothing may reach it afterwards.
  walkedReader = nullptr;
  source = nullptr;
  outputFile = nullptr;
}

bool Extractor::processBlock(ExtractOptions& options, ArchiveReader& reader, int headerSize) {
  if (headerSize <= 0) {
    // The volume ended while the last file continues in the next one.
    if (!continueToNextVolume) return false;
    stopDecodingAhead();
    if (!::switchToNextVolume(reader, nullptr)) {
      errorState().setCode(kExitWarning);
      return false;
    }
    signatureSeen = false;
    startDecodingAhead(reader, reader.blockStart);
  }
  switch (reader.blockType) {
    case kBlockFile:
      return extractFile(options, reader);
    case kBlockAuthenticity:
    case kBlockAuthenticity2:
      signatureSeen = true;
      reader.skipBlock();
      return true;
    case kBlockSub:
      if (equalText(reader.subBlock.fileName, "AV") == 0) signatureSeen = true;
      if (previousExtracted) applySubBlock(options, reader, destName, destNameW[0] != 0 ? destNameW : nullptr);
      else if (previousTested) checkSubBlock(reader);
      reader.skipBlock();
      return true;
    case kBlockEnd:
      if ((reader.endBlock.flags & kEndNextVolume) == 0) return false;
      stopDecodingAhead();
      if (!::switchToNextVolume(reader, nullptr)) {
        errorState().setCode(kExitWarning);
        return false;
      }
      signatureSeen = false;
      // The switch has read the new volume's first block; read it again.
      reader.seek(reader.blockStart, os::kSeekBegin);
      startDecodingAhead(reader, reader.blockStart);
      return true;
    default:
      reader.skipBlock();
      return true;
  }
}

void Extractor::selectFile(ExtractOptions& options, const FileBlock& block, bool* matched, bool* exact) {
  *matched = false;
  *exact = false;
  options.fileMasks.rewind();
  const char* mask;
  const WideChar* maskW;
  while (options.fileMasks.next(&mask, &maskW)) {
    bool maskExact = false;
    if (matchName(mask, block.fileName, &maskExact)) {
      *matched = true;
      *exact = maskExact;
      return;
    }
  }
}
