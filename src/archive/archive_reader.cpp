#include "archive/archive_reader.h"

#include "archive/encodings.h"
#include "archive/file_block_fields.h"
#include "archive/header_buffer.h"
#include "common/ansi_text.h"
#include "common/error_state.h"
#include "common/front_end.h"
#include "common/memory.h"
#include "common/messages.h"
#include "common/strings.h"
#include "os/os.h"

namespace {

// Blocks that start this far after the marker are encrypted when the main
// block says so: everything after a 13- or 14-byte main block.
const int kFirstEncryptedBlock = 20;
// The fixed fields of a file block or sub-block, before the name.
const int kFileBlockFixedSize = 32;
const int kNameWorkSize = kMaxNameField + 1;

uint16_t lowCrc(uint32_t crc) { return static_cast<uint16_t>(~crc & 0xFFFF); }

void copyHead(const BlockHeader& head, BlockHeader& record) {
  record.crc = head.crc;
  record.type = head.type;
  record.flags = head.flags;
  record.size = head.size;
}

}  // namespace

ArchiveReader::ArchiveReader(ExtractOptions* givenOptions)
    : options(givenOptions != nullptr ? givenOptions : &ownOptions),
      blockType(0),
      blockStart(0),
      nextBlockStart(0),
      solid(false),
      hasComment(false),
      encryptedHeaders(false),
      sfxOffset(0),
      brokenHeader(false),
      headerCrc(0),
      fileData(*this, fileBlock),
      subData(*this, subBlock) {
  fillMemory(headerSalt, 0, sizeof(headerSalt));
}

// The own options may have received a typed header password; they wipe it
// themselves.
ArchiveReader::~ArchiveReader() {}

bool ArchiveReader::openArchive(const char* name, const WideChar* wideName) {
  if (!openReported(name, wideName)) return false;
  if (!recognize(false)) {
    reportError(kMsgUnknownFormat);
    close();
    return false;
  }
  return true;
}

void ArchiveReader::requireArchive() {
  if (recognize(true)) return;
  reportError(kMsgUnknownFormat);
  fail(kExitFatal);
}

bool ArchiveReader::findMarker() {
  const int64_t scanStart = tell();
  DynArray<uint8_t> window(0x80000);
  const int got = read(window.data(), kMarkerScanSize);
  // Only positions whose seven bytes were all read are tested.
  for (int i = 0; i + kMarkerSize <= got; i++) {
    if (!isMarker(window.data() + i)) continue;
    sfxOffset = static_cast<uint32_t>(scanStart + i);
    seek(sfxOffset, os::kSeekBegin);
    uint8_t marker[kMarkerSize];
    read(marker, kMarkerSize);
    return true;
  }
  return false;
}

bool ArchiveReader::recognize(bool allowDamaged) {
  // A reader closed after a wrong header password finds no file.
  if (!isOpen()) return false;
  encryptedHeaders = false;
  uint8_t marker[kMarkerSize];
  if (read(marker, kMarkerSize) != kMarkerSize) return false;
  sfxOffset = 0;
  if (!isMarker(marker) && !findMarker()) return false;

  const int mainRead = readBlock();
  skipBlock();
  // A main block that cannot be read at all is as corrupt as one whose CRC
  // does not match: its record would only hold the values of construction.
  if (mainRead == 0 || headerCrc != mainBlock.crc) {
    reportError(kMsgArchiveHeaderCorrupt);
    if (!allowDamaged) return false;
  }
  solid = (mainBlock.flags & kMainSolid) != 0;
  hasComment = (mainBlock.flags & kMainInHeaderComment) != 0;
  encryptedHeaders = (mainBlock.flags & kMainEncryptedHeaders) != 0;
  if (mainBlock.encryptionVersion > kMaxEncryptionVersion) {
    errorState().setCode(kExitWarning);
    return false;
  }

  // A comment sub-block counts only when it comes before the first file.
  SavedFilePosition saved(*this);
  const int64_t savedBlockStart = blockStart;
  const int64_t savedNextBlockStart = nextBlockStart;
  while (readBlock() != 0) {
    if (blockType != kBlockSub) break;
    if (equalText(subBlock.fileName, "CMT") == 0) hasComment = true;
    skipBlock();
  }
  blockStart = savedBlockStart;
  nextBlockStart = savedNextBlockStart;
  return true;
}

int ArchiveReader::corruptHeader() {
  reportError(kMsgHeaderCorrupt, "???");
  brokenHeader = true;
  errorState().setCode(kExitDamaged);
  return 0;
}

int ArchiveReader::readBlock() {
  // After a wrong header password the archive is closed: nothing to read.
  if (!isOpen()) return 0;
  blockStart = tell();
  const bool decrypting = encryptedHeaders && blockStart >= static_cast<int64_t>(sfxOffset) + kFirstEncryptedBlock;
  HeaderBuffer header(*this, decrypting ? &headerCipher : nullptr);
  if (decrypting) {
    if (read(headerSalt, sizeof(headerSalt)) != static_cast<int>(sizeof(headerSalt))) return 0;
    if (options->password[0] == 0) {
      FrontEnd* ui = frontEnd();
      const bool answered =
          ui != nullptr && ui->askPassword(kPasswordForHeaders, name(), options->password, kPasswordCapacity);
      if (!answered || options->password[0] == 0) {
        close();
        fail(kExitUserBreak);
      }
    }
    headerCipher.deriveKey(options->password, headerSalt, mainBlock.encryptionVersion >= 36, false);
  }

  header.fill(kBlockHeadSize);
  if (header.count() == 0) {
    const int64_t end = length();
    if (blockStart > end || nextBlockStart > end) {
      reportError(kMsgUnexpectedEnd);
      errorState().setCode(kExitWarning);
    }
    return 0;
  }
  lastHead.crc = header.getWord();
  lastHead.type = header.getByte();
  lastHead.flags = header.getWord();
  lastHead.size = header.getWord();
  // A head cut short by the end of the file is as unusable as a size below
  // the head's own.
  if (header.overrun() || lastHead.size < kBlockHeadSize) return corruptHeader();

  const uint16_t flags = lastHead.flags;
  const bool shortRead =
      lastHead.type == kBlockComment || (lastHead.type == kBlockMain && (flags & kMainInHeaderComment) != 0);
  header.fill(shortRead ? 13 - kBlockHeadSize : lastHead.size - kBlockHeadSize);
  nextBlockStart = blockStart + lastHead.size;
  // Unsigned: a 64-bit packed size may be anything.
  uint64_t next = static_cast<uint64_t>(nextBlockStart);

  switch (lastHead.type) {
    case kBlockMain:
      copyHead(lastHead, mainBlock);
      mainBlock.reserved1 = header.getWord();
      mainBlock.reserved2 = header.getDword();
      if (header.overrun()) return corruptHeader();
      // With an in-header comment this byte lies outside the 13 bytes read
      // and reads as zero.
      if (flags & kMainEncryptionVersion) mainBlock.encryptionVersion = header.getByte();
      break;
    case kBlockEnd:
      copyHead(lastHead, endBlock);
      // Optional fields the header is too short for read as zero.
      if (flags & kEndDataCrc) endBlock.dataCrc = header.getDword();
      if (flags & kEndVolumeNumber) endBlock.volumeNumber = header.getWord();
      break;
    case kBlockFile:
    case kBlockSub: {
      FileBlock& block = lastHead.type == kBlockFile ? fileBlock : subBlock;
      if (!parseFileBlock(header, block, lastHead.type == kBlockSub)) return corruptHeader();
      next += block.fullPackedSize;
      break;
    }
    default:
      if (flags & kFlagLongBlock) {
        const uint32_t dataSize = header.getDword();
        if (header.overrun()) return corruptHeader();
        next += dataSize;
      }
      break;
  }

  headerCrc = lowCrc(header.parsedCrc(false));
  blockType = lastHead.type;

  if (decrypting) {
    next += static_cast<uint64_t>(header.length() - header.count()) + sizeof(headerSalt);
    if (lastHead.crc != headerCrc) {
      const bool forgiven =
          blockType == kBlockEnd && (endBlock.flags & kEndForgiveZeroTail) != 0 && zeroTailBeforePosition();
      if (!forgiven) {
        reportError(kMsgEncryptedCrcFailed, name());
        close();
        brokenHeader = true;
        errorState().setCode(kExitDamaged);
        nextBlockStart = static_cast<int64_t>(next);
        return 0;
      }
    }
  }
  nextBlockStart = static_cast<int64_t>(next);
  if (nextBlockStart <= blockStart) return corruptHeader();
  return header.count();
}

bool ArchiveReader::zeroTailBeforePosition() {
  const int64_t position = tell();
  seek(-kBlockHeadSize, os::kSeekCurrent);
  bool allZero = true;
  for (int i = 0; i < kBlockHeadSize; i++)
    if (readByte() != 0) allZero = false;
  seek(position, os::kSeekBegin);
  return allZero;
}

bool ArchiveReader::parseFileBlock(HeaderBuffer& header, FileBlock& block, bool isSubBlock) {
  copyHead(lastHead, block);
  const uint16_t flags = block.flags;
  readFileBlockFields(header, block);

  // Only the first 4095 bytes of a longer name field are looked at; the rest
  // of the field is stepped over so that the later fields are read from
  // where they are.
  uint8_t field[kNameWorkSize];
  const int fieldLength = block.nameLength < kMaxNameField ? block.nameLength : kMaxNameField;
  header.getBytes(field, fieldLength);
  field[fieldLength] = 0;
  header.skip(block.nameLength - fieldLength);
  if (header.overrun()) return false;
  copyTextMax(block.fileName, reinterpret_cast<const char*>(field), kPathCapacity);

  if (isSubBlock) {
    block.fileNameW[0] = 0;
    const int extraCount = block.size - block.nameLength - kFileBlockFixedSize - ((flags & kFileSalt) ? 8 : 0);
    if (extraCount > 0) {
      block.extraData.resize(extraCount);
      // Read right after the name whatever else the header holds; bytes
      // beyond the header (the count ignores 64-bit sizes) read as zero.
      header.getBytes(block.extraData.data(), extraCount);
    } else {
      block.extraData.resize(0);
    }
  } else {
    decodeFileName(block, field, fieldLength);
  }
  if (flags & kFileSalt) header.getBytes(block.salt, sizeof(block.salt));
  block.modified.fromDosTime(block.dosTime);
  block.created.clear();
  block.accessed.clear();
  block.archived.clear();
  if (flags & kFileExtendedTime) parseExtendedTime(header, block);

  if (block.crc != lowCrc(header.parsedCrc((flags & kFileParsedCrc) != 0))) {
    // The appended text keeps a damaged "CMT" block from being taken as the
    // comment.
    if (isSubBlock) appendTextMax(block.fileName, "- ???", kPathCapacity);
    brokenHeader = true;
    errorState().setCode(kExitWarning);
    char shown[kPathCapacity];
    os::oemToAnsi(block.fileName, shown, kPathCapacity);
    reportError(kMsgHeaderCorrupt, shown);
  }
  return true;
}

void ArchiveReader::decodeFileName(FileBlock& block, const uint8_t* field, int fieldLength) {
  block.fileNameW[0] = 0;
  if (block.flags & kFileUnicodeName) {
    int zero = 0;
    while (zero < fieldLength && field[zero] != 0) zero++;
    if (zero == fieldLength) {
      // No zero byte: the whole field is UTF-8, and the narrow name is made
      // from it. When the conversion does not fit, the field's own bytes
      // stay the narrow name.
      utf8ToWide(field, block.fileNameW, kPathCapacity - 1);
      char ansi[kPathCapacity];
      if (wideToAnsi(block.fileNameW, ansi, kPathCapacity)) os::ansiToOem(ansi, block.fileName, kPathCapacity);
    } else {
      decodeEncodedName(field, fieldLength, zero + 1, block.fileNameW, kPathCapacity);
    }
    if (block.fileNameW[0] == 0) block.flags &= static_cast<uint16_t>(~kFileUnicodeName);
  }

  if (block.unpackVersion < 20 && (block.attributes & 0x10) != 0) block.flags |= kFileDirectoryMask;
  if (block.hostSystem >= 6) block.attributes = block.isDirectory() ? 0x10 : 0x20;
  const DbcsTable& table = dbcsTable();
  for (char* p = block.fileName; *p != 0; p = const_cast<char*>(nextChar(table, p)))
    if (*p == '/') *p = '\\';
  for (WideChar* p = block.fileNameW; *p != 0; p++)
    if (*p == '/') *p = '\\';
}

void ArchiveReader::parseExtendedTime(HeaderBuffer& header, FileBlock& block) {
  const uint16_t timeFlags = header.getWord();
  TimeRecord* times[4] = {&block.modified, &block.created, &block.accessed, &block.archived};
  for (int i = 0; i < 4; i++) {
    const unsigned group = (timeFlags >> ((3 - i) * 4)) & 0x0F;
    if ((group & 8) == 0) continue;
    TimeRecord& time = *times[i];
    if (i != 0) time.fromDosTime(header.getDword());
    const int count = group & 3;
    uint32_t fraction = 0;
    for (int j = 0; j < count; j++) fraction |= static_cast<uint32_t>(header.getByte()) << (8 * (j + 3 - count));
    time.fraction = fraction;
    if (group & 4) time.second++;
  }
}

void ArchiveReader::skipBlock() {
  if (!isOpen()) return;
  // A position past the end is the end for every later read, and some file
  // systems refuse a seek that far. A corrupt header can leave a next block
  // that wrapped below zero: that one lies past every end too.
  int64_t target = nextBlockStart;
  const int64_t end = length();
  if (target > end || target < 0) target = end;
  seek(target, os::kSeekBegin);
}

int ArchiveReader::findBlock(int type) {
  int blocksRead = 0;
  for (;;) {
    const int size = readBlock();
    if (size == 0) return 0;
    if (blockType == kBlockEnd && type != kBlockEnd) return 0;
    if (++blocksRead % 128 == 0) keepResponsive();
    if (blockType == type) return size;
    skipBlock();
  }
}

int ArchiveReader::findSubBlock(const char* name) {
  for (;;) {
    const int size = readBlock();
    if (size == 0 || blockType == kBlockEnd) return 0;
    if (blockType == kBlockSub && equalText(subBlock.fileName, name) == 0) return size;
    skipBlock();
  }
}

void ArchiveReader::normalizeAttributes() {
  if (fileBlock.hostSystem <= 2) return;
  fileBlock.attributes = fileBlock.isDirectory() ? 0x10 : 0x20;
}
