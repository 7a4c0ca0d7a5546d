// Writes an archive as a set of volumes: every volume starts with the marker
// and a main block and ends with an end block that says whether another
// follows; a file whose data does not fit in the rest of a volume is split
// into parts, each with its own file block (flag 0x0001: continues from the
// previous volume, 0x0002: continues in the next). A part that continues
// carries the CRC of its own packed bytes; the last part the CRC of the
// whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pack/archive_writer.h"

struct VolumeSetOptions {
  // Volume names: true for name.part1.vok, name.part2.vok (main flag
  // 0x0010); false for name.vok, name.v00, name.v01.
  bool newNumbering = true;
  // Data-area bytes that one volume holds at most (headers not counted).
  size_t volumeDataSize = 1024;
  // Main flags besides the numbering flag (kMainSolid, ...).
  uint16_t mainFlags = 0;
  // Bytes in front of the first volume's marker (an installer's image).
  size_t firstPrefix = 0;
};

struct Volume {
  std::string name;
  std::vector<uint8_t> bytes;
};

class VolumeWriter {
 public:
  // `firstName` is the first volume's file name (name.part1.vok, name.vok,
  // or an installer's name.exe); the next names follow from it.
  VolumeWriter(const std::string& firstName, const VolumeSetOptions& options);

  // Appends a file, split over as many volumes as its data needs. An
  // encrypted entry's data is encrypted whole, then split.
  void file(const FileEntry& entry);
  // Appends a sub-block whole to the current volume.
  void subBlock(const FileEntry& entry);
  // Ends the current volume here and starts the next.
  void nextVolume();
  // Ends the last volume; every volume in order.
  std::vector<Volume> finish();

 private:
  void startVolume();
  void endVolume(bool another);

  VolumeSetOptions options_;
  std::string currentName_;
  ArchiveWriter current_;
  size_t roomLeft_ = 0;
  std::vector<Volume> done_;
  bool finished_ = false;
};
