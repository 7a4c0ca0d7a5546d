/*
 * Splits an archive across volumes. The constructor writes the first volume's prefix and starts
 * it. file() encrypts a password entry's data whole, then cuts it into parts no larger than
 * roomLeft_, moving to a new volume when the room is used up. finish() closes the last volume once
 * and returns every volume. roomLeft_ counts only data bytes, so headers never reduce it.
 */
#include "pack/volume_writer.h"

#include <algorithm>
#include <cstring>

#include "archive/volume_names.h"
#include "crypt/crc32.h"
#include "pack/padded_cipher.h"

VolumeWriter::VolumeWriter(const std::string& firstName, const VolumeSetOptions& options)
    : options_(options), currentName_(firstName) {
  current_.junk(options_.firstPrefix);
  startVolume();
}

void VolumeWriter::startVolume() {
  current_.marker();
  MainEntry main;
  main.flags = static_cast<uint16_t>(options_.mainFlags | (options_.newNumbering ? kMainNewNumbering : 0));
  current_.mainBlock(main);
  roomLeft_ = options_.volumeDataSize;
}

void VolumeWriter::endVolume(bool another) {
  EndEntry end;
  end.flags = another ? kEndNextVolume : 0;
  current_.endBlock(end);
  done_.push_back({currentName_, current_.bytes()});
  if (!another) return;
  // The name is truncated to kPathCapacity - 1 bytes and zero-terminated before makeNextVolumeName
  // changes it in place.
  char name[kPathCapacity] = {};
  std::strncpy(name, currentName_.c_str(), kPathCapacity - 1);
  makeNextVolumeName(name, !options_.newNumbering);
  currentName_ = name;
  // Each volume gets a fresh writer; the finished one's bytes were already stored in done_.
  current_ = ArchiveWriter();
  startVolume();
}

void VolumeWriter::nextVolume() { endVolume(true); }

void VolumeWriter::file(const FileEntry& entry) {
  std::vector<uint8_t> area = entry.packedData ? *entry.packedData : entry.data;
  FileEntry base = entry;
  if (!entry.password.empty()) {
    area = encryptPadded(entry.password, entry.salt ? &*entry.salt : nullptr, entry.unpackVersion >= 36, area);
    base.password.clear();
    base.flags |= kFileEncrypted;
  }
  base.unpackedSize = entry.unpackedSize.value_or(entry.data.size());
  const uint32_t wholeCrc = entry.dataCrc.value_or(crc32Of(entry.data.data(), entry.data.size()));

  size_t offset = 0;
  bool first = true;
  for (;;) {
    // A new volume starts only while data remains, so data ending exactly at the limit leaves no
    // empty volume. Empty data still writes one zero-byte part.
    if (roomLeft_ == 0 && offset < area.size()) nextVolume();
    const size_t take = std::min(roomLeft_, area.size() - offset);
    const bool last = offset + take == area.size();
    FileEntry part = base;
    part.packedData = std::vector<uint8_t>(area.begin() + offset, area.begin() + offset + take);
    if (!first) part.flags |= kFileSplitBefore;
    if (!last) part.flags |= kFileSplitAfter;
    // Unless given, the whole-file CRC comes from the unpacked data, not the packed or encrypted
    // area.
    part.dataCrc = last ? wholeCrc : crc32Of(part.packedData->data(), take);
    current_.file(part);
    roomLeft_ -= take;
    offset += take;
    first = false;
    if (last) return;
  }
}

void VolumeWriter::subBlock(const FileEntry& entry) { current_.subBlock(entry); }

std::vector<Volume> VolumeWriter::finish() {
  // finished_ makes repeated calls return the same list without adding another end block.
  if (!finished_) {
    endVolume(false);
    finished_ = true;
  }
  return done_;
}

