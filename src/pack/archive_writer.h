// Builds archives byte by byte: the fixtures of the tests and, later, the
// packer. Every field can be given precisely, including damaged forms, so a
// test says exactly what the reader meets. Fields left alone get the values
// a sound archive has (sizes and CRCs computed from the content).
//
// Overrides change only the value written into a field; the layout still
// follows the content. An overridden `flags` without 0x0100, for example,
// still leaves the 64-bit size fields in place when the entry needs them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/blocks.h"
#include "archive/time_record.h"

typedef std::array<uint8_t, 8> SaltBytes;

// 2021-06-15 10:30:00 in DOS form; any fixed moment keeps fixtures stable.
const uint32_t kDefaultDosTime = (41u << 25) | (6u << 21) | (15u << 16) | (10u << 11) | (30u << 5);
// An unpacked size field of this value without flag 0x0100: size not recorded.
const uint64_t kUnknownUnpackedSize = 0xFFFFFFFF;
// Host systems up to 2 keep their attributes on extraction.
const uint8_t kDefaultHostSystem = 2;
const uint8_t kDefaultUnpackVersion = 29;

// Damaged-header controls common to every block.
struct HeaderOverrides {
  std::optional<uint16_t> crc;    // written instead of the computed header CRC
  std::optional<uint16_t> flags;  // written instead of the flags derived from the entry
  std::optional<uint16_t> size;   // written instead of the header's real length
};

struct MainEntry {
  uint16_t flags = 0;  // kMainSolid, kMainNewNumbering, kMainInHeaderComment, ...
  uint16_t reserved1 = 0;
  uint32_t reserved2 = 0;
  uint8_t encryptionVersion = 0;         // written when flags has kMainEncryptionVersion
  std::vector<uint8_t> inHeaderComment;  // header bytes after the fixed fields
  HeaderOverrides overrides;
};

// One of the four groups of the extended time field.
struct TimeGroup {
  bool present = false;      // group bit 3
  bool extraSecond = false;  // group bit 2
  int fractionBytes = 0;     // group bits 0-1: most significant fraction bytes written
  uint32_t fraction = 0;     // 100 ns units, below 2^24
  uint32_t dosTime = 0;      // creation, access and archiving groups only
};

enum class UnicodeForm { kEncoded, kUtf8 };

// A file block, or a named sub-block (then `name` is its type name and
// `attributes` its sub-block flags).
struct FileEntry {
  uint16_t flags = 0;  // flags besides those the fields below imply (split, solid, 0x0008, ...)
  std::string name;    // OEM code page bytes

  // Unicode name (file blocks): with `unicodeName` set the field carries it
  // in `unicodeForm`: the OEM name, a zero byte and the encoded form, or
  // UTF-8 alone. `encodedName` gives the bytes after the zero byte as they
  // stand instead of encoding. `nameField` replaces the whole field and
  // implies no flag.
  std::u16string unicodeName;
  UnicodeForm unicodeForm = UnicodeForm::kEncoded;
  std::optional<std::vector<uint8_t>> encodedName;
  std::optional<std::vector<uint8_t>> nameField;
  std::optional<uint16_t> nameLength;  // written instead of the field's length

  bool directory = false;  // flags 0x00E0, no data
  uint32_t attributes = 0x20;
  uint8_t hostSystem = kDefaultHostSystem;
  uint8_t unpackVersion = kDefaultUnpackVersion;
  uint8_t method = kMethodStored;
  uint32_t dosTime = kDefaultDosTime;

  // The unpacked content: its CRC and size go into the header, and when
  // `packedData` is absent it is also the data area (stored).
  std::vector<uint8_t> data;
  std::optional<std::vector<uint8_t>> packedData;  // the data area as supplied
  std::optional<uint32_t> dataCrc;
  std::optional<uint64_t> packedSize;    // default: the data area's length
  std::optional<uint64_t> unpackedSize;  // default: data.size()
  bool largeSizes = false;               // flag 0x0100 even when the sizes fit 32 bits

  std::optional<SaltBytes> salt;  // flag 0x0400
  // Non-empty: flag 0x0004, the data area encrypted with this password,
  // the salt if any, and the key variant of `unpackVersion`.
  std::string password;

  std::vector<uint8_t> extraData;  // sub-blocks: bytes right after the name

  TimeGroup modified, created, accessed, archived;  // any present: flag 0x1000
  std::optional<uint16_t> timeFlags;                // written instead of the derived groups' bits

  std::vector<uint8_t> trailingBytes;  // header bytes after every parsed field
  HeaderOverrides overrides;
};

// Any other block type. With flag 0x8000 the 32-bit data-area size follows
// the head, then `body`, then the data area.
struct OtherBlock {
  uint8_t type = kBlockAuthenticity;
  uint16_t flags = 0;
  std::vector<uint8_t> body;
  std::vector<uint8_t> data;
  std::optional<uint32_t> dataSize;  // written instead of data.size()
  HeaderOverrides overrides;
};

struct EndEntry {
  uint16_t flags = 0;  // kEndNextVolume, kEndDataCrc, kEndForgiveZeroTail, kEndVolumeNumber
  uint32_t dataCrc = 0;       // written with kEndDataCrc
  uint16_t volumeNumber = 0;  // written with kEndVolumeNumber
  HeaderOverrides overrides;
};

// A time group that gives back `time` to 100 ns: the DOS time keeps even
// seconds, an odd second sets the extra-second bit, and only the fraction
// bytes that are not zero from the bottom are written.
TimeGroup timeGroupFor(const TimeRecord& time);
// Sets `dosTime` and the modification group of `entry` from `time`.
void setModifiedTime(FileEntry& entry, const TimeRecord& time);

// Common entries.
FileEntry storedFile(const std::string& name, const std::string& content);
FileEntry directoryEntry(const std::string& name);
FileEntry namedSubBlock(const std::string& name, const std::vector<uint8_t>& data);

class ArchiveWriter {
 public:
  ArchiveWriter() = default;
  ArchiveWriter(const ArchiveWriter&) = default;
  ArchiveWriter& operator=(const ArchiveWriter&) = default;
  ~ArchiveWriter();  // wipes the header password

  // Every call appends and returns the offset of what it wrote.
  size_t raw(const std::vector<uint8_t>& bytes);
  size_t junk(size_t count, uint8_t value = 0xCC);
  size_t marker();
  size_t mainBlock(const MainEntry& entry = MainEntry());
  size_t file(const FileEntry& entry);
  size_t subBlock(const FileEntry& entry);
  // A "CMT" sub-block holding `text` (UTF-8; as UTF-16LE with bit 0 of the
  // sub-block flags when `utf16`). Call it right after mainBlock: the
  // comment counts only before the first file block.
  size_t comment(const std::string& text, bool utf16 = false);
  size_t block(const OtherBlock& entry);
  size_t endBlock(const EndEntry& entry = EndEntry());

  // Password and salt for the headers after a main block with
  // kMainEncryptedHeaders; `salt` may differ per call (it applies from then on).
  void setHeaderPassword(const std::string& password, const SaltBytes& salt);

  size_t markerOffset() const { return markerOffset_; }
  size_t size() const { return out_.size(); }
  // The archive with every header CRC in place.
  const std::vector<uint8_t>& bytes();
  bool writeFile(const std::string& path);

 private:
  struct CrcRange {
    size_t crcAt;  // where the 16-bit CRC goes
    size_t from;   // first byte covered
    size_t to;     // one past the last byte covered (clipped to the archive)
  };

  size_t fileOrSubBlock(const FileEntry& entry, uint8_t type);
  // Appends a header (and its data area): plain with a CRC filled in by
  // bytes(), or salted and encrypted with its CRC computed now.
  size_t appendHeader(std::vector<uint8_t> header, size_t crcEnd, const std::optional<uint16_t>& crc,
                      const std::vector<uint8_t>& dataArea);
  bool headersEncrypted(size_t blockStart) const;

  std::vector<uint8_t> out_;
  std::vector<CrcRange> crcRanges_;
  size_t markerOffset_ = 0;
  bool encryptedHeaders_ = false;
  bool preserveInputForHeaders_ = false;
  std::string headerPassword_;
  SaltBytes headerSalt_ = {};
};
