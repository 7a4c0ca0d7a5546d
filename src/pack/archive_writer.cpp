/*
 * Assembles an archive in memory, one block per call, into `out_`. Each block method builds its
 * header with startHeader, appends its fields, lets finishHead write flags and size, then hands it
 * to appendHeader. Plain headers get their CRC later: appendHeader records a CrcRange and bytes()
 * fills it in. Encrypted headers are padded, given their CRC and encrypted at once. A main block
 * with kMainEncryptedHeaders makes every later header from markerOffset_ + kFirstEncryptedHeader
 * on encrypted, so setHeaderPassword must be called before the first of them.
 */
#include "pack/archive_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "common/memory.h"
#include "crypt/crc32.h"
#include "pack/header_layout.h"
#include "pack/le_bytes.h"
#include "pack/padded_cipher.h"
#include "pack/unicode_names.h"

namespace {

// Encrypted headers are padded to a multiple of this length.
const size_t kCipherBlock = 16;
// Blocks starting this far after the marker or later have encrypted headers:
// everything after a main block of 13 or 14 bytes.
const size_t kFirstEncryptedHeader = 20;
// Bytes of the main block (with an in-header comment) and of a type 0x75
// block that the reader reads and checks.
const size_t kShortHeaderRead = 13;

// The header CRC is the low 16 bits of the CRC-32.
uint16_t headerCrcOf(const uint8_t* bytes, size_t length) {
  return static_cast<uint16_t>(crc32Of(bytes, length) & 0xFFFF);
}

// The head with the CRC left zero (filled in when the block is appended).
std::vector<uint8_t> startHeader(uint8_t type) {
  // Layout of the seven-byte head: CRC at offset 0, type at 2, flags at 3 and size at 5.
  std::vector<uint8_t> header;
  putWord(header, 0);
  putByte(header, type);
  putWord(header, 0);  // flags
  putWord(header, 0);  // size
  return header;
}

// Fills in flags and size; returns the size field written.
uint16_t finishHead(std::vector<uint8_t>& header, uint16_t flags, const HeaderOverrides& overrides) {
  // An overridden size changes only the value written, never the number of bytes appended.
  uint16_t size = overrides.size.value_or(static_cast<uint16_t>(header.size()));
  patchWord(header, 3, overrides.flags.value_or(flags));
  patchWord(header, 5, size);
  return size;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

uint16_t groupBits(const TimeGroup& group) {
  // The group's four-bit nibble; fractionBytes is masked to its two bits.
  return static_cast<uint16_t>((group.present ? 8 : 0) | (group.extraSecond ? 4 : 0) | (group.fractionBytes & 3));
}

}  // namespace

TimeGroup timeGroupFor(const TimeRecord& time) {
  TimeGroup group;
  group.present = true;
  group.dosTime = time.dosTimeOf();
  group.extraSecond = (time.second & 1) != 0;
  // Keeping 24 bits limits the fraction to at most three bytes.
  group.fraction = time.fraction & 0xFFFFFF;
  group.fractionBytes = 3;
  // Drops zero bytes from the low end. For fraction 0x123400 the low byte is zero, so the count
  // falls from 3 to 2; for a fraction of 0 it falls to 0.
  while (group.fractionBytes > 0 && (group.fraction & (0xFFu << (8 * (3 - group.fractionBytes)))) == 0)
    group.fractionBytes--;
  return group;
}

void setModifiedTime(FileEntry& entry, const TimeRecord& time) {
  entry.modified = timeGroupFor(time);
  // The modification group writes no DOS time of its own (see the g > 0 test below), so its value
  // goes into the header's DOS time field.
  entry.dosTime = entry.modified.dosTime;
}

FileEntry storedFile(const std::string& name, const std::string& content) {
  FileEntry entry;
  entry.name = name;
  entry.data = bytesOf(content);
  return entry;
}

FileEntry directoryEntry(const std::string& name) {
  FileEntry entry;
  entry.name = name;
  entry.directory = true;
  entry.attributes = 0x10;
  return entry;
}

FileEntry namedSubBlock(const std::string& name, const std::vector<uint8_t>& data) {
  FileEntry entry;
  entry.name = name;
  entry.data = data;
  entry.attributes = 0;
  return entry;
}

size_t ArchiveWriter::raw(const std::vector<uint8_t>& bytes) {
  size_t start = out_.size();
  putBytes(out_, bytes);
  return start;
}

size_t ArchiveWriter::junk(size_t count, uint8_t value) {
  size_t start = out_.size();
  out_.insert(out_.end(), count, value);
  return start;
}

size_t ArchiveWriter::marker() {
  // Only the latest marker counts; headersEncrypted measures from this offset.
  markerOffset_ = out_.size();
  uint8_t markerBytes[kMarkerSize];
  copyMarker(markerBytes);
  out_.insert(out_.end(), markerBytes, markerBytes + kMarkerSize);
  return markerOffset_;
}

size_t ArchiveWriter::mainBlock(const MainEntry& entry) {
  std::vector<uint8_t> header = startHeader(kBlockMain);
  putWord(header, entry.reserved1);
  putDword(header, entry.reserved2);
  // Whether this byte is present depends on entry.flags, not on an overridden flags value.
  if (entry.flags & kMainEncryptionVersion) putByte(header, entry.encryptionVersion);
  putBytes(header, entry.inHeaderComment);
  uint16_t size = finishHead(header, entry.flags, entry.overrides);
  uint16_t flags = wordOrZero(header, 3);
  // Both crcEnd values are offsets from the block start. With an in-header comment the CRC covers
  // only the first 13 bytes.
  size_t crcEnd = (flags & kMainInHeaderComment) ? kShortHeaderRead : size;
  // The main block is appended before encryptedHeaders_ is set, so it always stays plain.
  size_t start = appendHeader(header, crcEnd, entry.overrides.crc, {});
  if (flags & kMainEncryptedHeaders) {
    encryptedHeaders_ = true;
    preserveInputForHeaders_ = (flags & kMainEncryptionVersion) && entry.encryptionVersion >= 36;
  }
  return start;
}

size_t ArchiveWriter::file(const FileEntry& entry) { return fileOrSubBlock(entry, kBlockFile); }

size_t ArchiveWriter::subBlock(const FileEntry& entry) { return fileOrSubBlock(entry, kBlockSub); }

size_t ArchiveWriter::comment(const std::string& text, bool utf16) {
  FileEntry entry = namedSubBlock("CMT", utf16 ? utf16LeBytes(utf8ToUtf16(text)) : bytesOf(text));
  if (utf16) entry.attributes = kSubBlockUtf16;
  return subBlock(entry);
}

size_t ArchiveWriter::fileOrSubBlock(const FileEntry& entry, uint8_t type) {
  uint16_t flags = entry.flags;

  std::vector<uint8_t> nameField;
  // The name field comes from one of three sources: a raw replacement, UTF-8 alone, or the OEM
  // name optionally followed by a zero byte and the encoded Unicode form.
  if (entry.nameField) {
    nameField = *entry.nameField;
  } else if (!entry.unicodeName.empty() && entry.unicodeForm == UnicodeForm::kUtf8) {
    nameField = bytesOf(utf16ToUtf8(entry.unicodeName));
    flags |= kFileUnicodeName;
  } else {
    nameField = bytesOf(entry.name);
    if (entry.encodedName || !entry.unicodeName.empty()) {
      nameField.push_back(0);
      putBytes(nameField, entry.encodedName ? *entry.encodedName : encodeUnicodeName(entry.name, entry.unicodeName));
      flags |= kFileUnicodeName;
    }
  }
  if (entry.directory) flags |= kFileDirectoryMask;

  // The encrypted data area is padded, so the default packed size below includes that padding.
  std::vector<uint8_t> dataArea = entry.packedData ? *entry.packedData : entry.data;
  if (!entry.password.empty()) {
    flags |= kFileEncrypted;
    dataArea = encryptPadded(entry.password, entry.salt ? &*entry.salt : nullptr, entry.unpackVersion >= 36, dataArea);
  }
  if (entry.salt) flags |= kFileSalt;

  uint64_t packedSize = entry.packedSize.value_or(dataArea.size());
  uint64_t unpackedSize = entry.unpackedSize.value_or(entry.data.size());
  // Either size above 32 bits forces the high halves to be written.
  bool largeSizes = entry.largeSizes || packedSize > 0xFFFFFFFF || unpackedSize > 0xFFFFFFFF;
  if (largeSizes) flags |= kFileLargeSizes;

  const TimeGroup* groups[4] = {&entry.modified, &entry.created, &entry.accessed, &entry.archived};
  uint16_t timeFlags = 0;
  // Nibble positions: modified in bits 12-15, created in bits 8-11, accessed in bits 4-7, archived
  // in bits 0-3.
  for (int g = 0; g < 4; g++) timeFlags |= static_cast<uint16_t>(groupBits(*groups[g]) << (12 - 4 * g));
  if (entry.timeFlags) timeFlags = *entry.timeFlags;
  // A given timeFlags of 0 still writes the field. The groups written below follow timeFlags as
  // overridden.
  bool timeField = entry.timeFlags.has_value() || timeFlags != 0;
  if (timeField) flags |= kFileExtendedTime;

  std::vector<uint8_t> header = startHeader(type);
  putDword(header, static_cast<uint32_t>(packedSize));
  putDword(header, static_cast<uint32_t>(unpackedSize));
  putByte(header, entry.hostSystem);
  // The CRC is of the unpacked content, not of the possibly encrypted data area.
  putDword(header, entry.dataCrc.value_or(crc32Of(entry.data.data(), entry.data.size())));
  putDword(header, entry.dosTime);
  putByte(header, entry.unpackVersion);
  putByte(header, entry.method);
  putWord(header, entry.nameLength.value_or(static_cast<uint16_t>(nameField.size())));
  putDword(header, entry.attributes);
  if (largeSizes) {
    putDword(header, static_cast<uint32_t>(packedSize >> 32));
    putDword(header, static_cast<uint32_t>(unpackedSize >> 32));
  }
  putBytes(header, nameField);
  putBytes(header, entry.extraData);
  if (entry.salt) header.insert(header.end(), entry.salt->begin(), entry.salt->end());
  if (timeField) {
    putWord(header, timeFlags);
    for (int g = 0; g < 4; g++) {
      int bits = (timeFlags >> (12 - 4 * g)) & 0xF;
      if (!(bits & 8)) continue;
      if (g > 0) putDword(header, groups[g]->dosTime);
      int count = bits & 3;
      // Writes the top `count` of the three fraction bytes, lowest first. For 0x123400 with count
      // 2 that is 0x34 and then 0x12.
      for (int j = 0; j < count; j++) putByte(header, static_cast<uint8_t>(groups[g]->fraction >> (8 * (j + 3 - count))));
    }
  }
  putBytes(header, entry.trailingBytes);

  uint16_t size = finishHead(header, flags, entry.overrides);
  // The flags read back here include any override, so an overridden flag also changes how far the
  // CRC reaches.
  size_t crcEnd = (wordOrZero(header, 3) & kFileParsedCrc) ? parsedFieldsEnd(header, type) : size;
  return appendHeader(header, crcEnd, entry.overrides.crc, dataArea);
}

size_t ArchiveWriter::block(const OtherBlock& entry) {
  std::vector<uint8_t> header = startHeader(entry.type);
  // The 32-bit data size is written only when the entry's own flags ask for a long block.
  if (entry.flags & kFlagLongBlock) putDword(header, entry.dataSize.value_or(static_cast<uint32_t>(entry.data.size())));
  putBytes(header, entry.body);
  uint16_t size = finishHead(header, entry.flags, entry.overrides);
  // For a comment block the CRC covers only the first 13 bytes.
  size_t crcEnd = entry.type == kBlockComment ? kShortHeaderRead : size;
  return appendHeader(header, crcEnd, entry.overrides.crc, entry.data);
}

size_t ArchiveWriter::endBlock(const EndEntry& entry) {
  std::vector<uint8_t> header = startHeader(kBlockEnd);
  if (entry.flags & kEndDataCrc) putDword(header, entry.dataCrc);
  if (entry.flags & kEndVolumeNumber) putWord(header, entry.volumeNumber);
  uint16_t size = finishHead(header, entry.flags, entry.overrides);
  return appendHeader(header, size, entry.overrides.crc, {});
}

ArchiveWriter::~ArchiveWriter() {
  // Clears the password's bytes before the string's storage is released.
  if (!headerPassword_.empty()) wipeMemory(&headerPassword_[0], headerPassword_.size());
}

void ArchiveWriter::setHeaderPassword(const std::string& password, const SaltBytes& salt) {
  // Clears the previous password before it is overwritten.
  if (!headerPassword_.empty()) wipeMemory(&headerPassword_[0], headerPassword_.size());
  headerPassword_ = password;
  headerSalt_ = salt;
}

bool ArchiveWriter::headersEncrypted(size_t blockStart) const {
  return encryptedHeaders_ && blockStart >= markerOffset_ + kFirstEncryptedHeader;
}

size_t ArchiveWriter::appendHeader(std::vector<uint8_t> header, size_t crcEnd, const std::optional<uint16_t>& crc,
                                   const std::vector<uint8_t>& dataArea) {
  size_t start = out_.size();
  // Blocks before the threshold stay plain even after an encrypting main block, and so do all
  // blocks when no such block has been written.
  if (!headersEncrypted(start)) {
    putBytes(out_, header);
    if (crc)
      patchWord(out_, start, *crc);
    else
      crcRanges_.push_back(CrcRange{start, start + 2, start + crcEnd});
  } else {
    if (headerPassword_.empty()) throw std::logic_error("archive writer: encrypted headers need setHeaderPassword");
    // The reader decrypts `size` bytes rounded up to whole cipher blocks, so
    // a size larger than the header gets zero bytes to read.
    size_t sizeField = wordOrZero(header, 5);
    // A 30-byte header with size 30 is padded to 32 bytes; with size 40 it is padded to 48.
    size_t plainLength = std::max(header.size(), sizeField);
    plainLength = (plainLength + kCipherBlock - 1) / kCipherBlock * kCipherBlock;
    header.resize(plainLength, 0);
    // The CRC range is clipped to the padded plaintext.
    size_t end = std::min(crcEnd, plainLength);
    uint16_t value = crc ? *crc : (end > 2 ? headerCrcOf(header.data() + 2, end - 2) : 0);
    patchWord(header, 0, value);
    // The current salt is written in front of each encrypted header.
    out_.insert(out_.end(), headerSalt_.begin(), headerSalt_.end());
    putBytes(out_, encryptPadded(headerPassword_, &headerSalt_, preserveInputForHeaders_, header));
  }
  // The data area follows unencrypted here; file data was already encrypted in fileOrSubBlock when
  // a password was given.
  putBytes(out_, dataArea);
  return start;
}

const std::vector<uint8_t>& ArchiveWriter::bytes() {
  // Last block first: a header whose size reaches into the following
  // blocks then covers their final CRCs.
  for (auto range = crcRanges_.rbegin(); range != crcRanges_.rend(); ++range) {
    // A range can run past the end of the archive because of an overridden size.
    size_t to = std::min(range->to, out_.size());
    uint16_t value = to > range->from ? headerCrcOf(out_.data() + range->from, to - range->from) : 0;
    patchWord(out_, range->crcAt, value);
  }
  return out_;
}

bool ArchiveWriter::writeFile(const std::string& path) {
  // bytes() fills in every deferred CRC before the archive is written.
  const std::vector<uint8_t>& archive = bytes();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  // The stream's state after the write tells whether it succeeded.
  return static_cast<bool>(file);
}
