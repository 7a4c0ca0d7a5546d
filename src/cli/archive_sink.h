// Writes an archive (or an installer: the stub image first) straight to
// disk, file by file, without holding file data in memory, and splits it
// into volumes of a given size. Every file goes under a temporary name;
// finish() renames them all at the end, abandon() removes them, so a
// failed run never leaves a half-written archive behind.
//
// A file's header goes out before its data with the CRC and packed size
// still unknown and is written again, at the same length, once its part
// of the data is complete; a file whose data reaches the end of a volume
// continues in the next one under a header of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/password_option.h"
#include "pack/archive_writer.h"

struct SinkSettings {
  std::string output;                // the archive's (first volume's) name as given
  std::vector<uint8_t> prefix;       // an installer's stub image
  uint64_t volumeSize = 0;           // 0: a single file
  bool oldVolumeNames = false;
  uint16_t mainFlags = 0;            // kMainSolid, ...
  std::string headerPassword;        // non-empty: encrypted headers
  SaltBytes headerSalt = {};
};

class ArchiveSink {
 public:
  explicit ArchiveSink(const SinkSettings& settings);
  ~ArchiveSink();  // abandons unless finished

  ArchiveSink(const ArchiveSink&) = delete;
  ArchiveSink& operator=(const ArchiveSink&) = delete;

  // Creates the first volume: prefix, marker and main block.
  bool open();
  // A sub-block written whole: into the current volume, or with `mayMove`
  // into the next one when the current one has no room left for it (the
  // comment must stay in the first).
  bool subBlock(const FileEntry& entry, bool mayMove);
  // Starts a file block. `entry` gives every header field but the packed
  // size, the data CRC and the split flags; its data and packedData are
  // not used; its `largeSizes` reserves the 64-bit size fields, which a
  // part of 4 GiB or more needs.
  bool beginFile(const FileEntry& entry);
  // The file's data area (packed and encrypted as it is to be stored).
  bool write(const uint8_t* bytes, size_t count);
  // Ends the file; `dataCrc` is the CRC of its unpacked content.
  bool endFile(uint32_t dataCrc);
  // Ends the last volume and gives every volume its final name.
  bool finish();
  // Removes whatever was written.
  void abandon();

  // What went wrong, for the message.
  const std::string& error() const { return error_; }
  // Exit code matching the failure (write error or cannot create).
  int errorCode() const { return errorCode_; }
  // The final volume names, in order (after finish()).
  const std::vector<std::string>& volumeNames() const { return finalNames_; }
  uint64_t bytesWritten() const { return totalWritten_; }

 private:
  struct OpenPart {
    FileEntry entry;       // the header fields
    uint64_t headerAt = 0; // where the header starts in the current volume
    size_t headerLength = 0;
    uint64_t packed = 0;   // data bytes of this part so far
    uint32_t packedCrc = 0;  // running CRC of those bytes
    bool continued = false;  // flag 0x0001
  };

  std::vector<uint8_t> mainBytes() const;
  size_t startScratch(ArchiveWriter& writer) const;
  std::vector<uint8_t> headerBytes(const FileEntry& entry, bool subBlock) const;
  std::vector<uint8_t> endBytes(bool another) const;
  bool startVolume();
  bool endVolume(bool another);
  bool startPart();
  bool endPart(bool last, uint32_t dataCrc);
  bool put(const uint8_t* bytes, size_t count);
  bool putAt(uint64_t offset, const std::vector<uint8_t>& bytes);
  bool fail(const std::string& message, int code);
  uint64_t roomLeft() const;
  std::string nameOfVolume(size_t index) const;

  SinkSettings settings_;
  HeldPassword heldHeaderPassword_{settings_.headerPassword};
  std::vector<std::string> names_;      // final names of the volumes begun
  std::vector<std::string> temporaries_;  // their temporary names
  std::vector<std::string> finalNames_;
  std::FILE* file_ = nullptr;
  uint64_t volumeBytes_ = 0;  // bytes in the current volume
  uint64_t totalWritten_ = 0;
  size_t endLength_ = 0;      // bytes of an end block
  OpenPart part_;
  bool finished_ = false;
  std::string error_;
  int errorCode_ = 0;
};
