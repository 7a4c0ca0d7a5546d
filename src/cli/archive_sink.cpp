#include "cli/archive_sink.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "archive/blocks.h"
#include "archive/volume_names.h"
#include "cli/utf8_paths.h"
#include "common/error_state.h"
#include "crypt/crc32.h"
#include "os/os.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace fs = std::filesystem;

namespace {

// Marker and main block: the fixed start of every volume.
const size_t kVolumeStart = 20;

// The name of the first volume in the new scheme: NAME.part1.EXT unless the
// given name already carries a part number.
std::string firstNewSchemeName(const std::string& output) {
  const size_t slash = output.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = output.find_last_of('.');
  if (dot == std::string::npos || dot < nameStart) return output + ".part1.vok";
  const std::string stem = output.substr(0, dot);
  const size_t part = stem.rfind(".part");
  if (part != std::string::npos && part >= nameStart && part + 5 < stem.size() &&
      stem.find_first_not_of("0123456789", part + 5) == std::string::npos)
    return output;
  return stem + ".part1" + output.substr(dot);
}

// Random names tried for a volume's temporary file: a clash of 48 random
// bits twice over means someone creates names beside the archive as fast
// as we do.
const int kTemporaryTries = 8;

// Creates a new file beside `name` under a name nobody can tell in advance
// ("NAME.vok-partial-" and 12 hex digits) and opens it for writing; an
// existing file or link under that name is never opened. Null when it
// cannot; `temporary` gets the name tried last.
std::FILE* createTemporary(const std::string& name, std::string* temporary) {
  for (int attempt = 0; attempt < kTemporaryTries; attempt++) {
    uint8_t random[6];
    if (!os::randomBytes(random, sizeof(random))) return nullptr;
    char digits[2 * sizeof(random) + 1];
    for (size_t i = 0; i < sizeof(random); i++) std::snprintf(digits + 2 * i, 3, "%02x", random[i]);
    *temporary = name + ".vok-partial-" + digits;
    const os::FileHandle handle = os::createNewFile(temporary->c_str(), nullptr);
    if (handle == os::kInvalidFile) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
#ifdef _WIN32
    const int descriptor = _open_osfhandle(handle, _O_BINARY);
    std::FILE* file = descriptor >= 0 ? _fdopen(descriptor, "wb+") : nullptr;
#else
    std::FILE* file = fdopen(static_cast<int>(handle), "wb+");
#endif
    if (file == nullptr) {
      os::closeFile(handle);
      os::deleteFile(temporary->c_str(), nullptr);
    }
    return file;
  }
  return nullptr;
}

bool seekTo(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<int64_t>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool seekEnd(std::FILE* file) {
#ifdef _WIN32
  return _fseeki64(file, 0, SEEK_END) == 0;
#else
  return fseeko(file, 0, SEEK_END) == 0;
#endif
}

}  // namespace

ArchiveSink::ArchiveSink(const SinkSettings& settings) : settings_(settings) {}

ArchiveSink::~ArchiveSink() {
  if (!finished_) abandon();
}

std::string ArchiveSink::nameOfVolume(size_t index) const {
  if (settings_.volumeSize == 0) return settings_.output;
  if (index == 0) return settings_.oldVolumeNames ? settings_.output : firstNewSchemeName(settings_.output);
  char name[kPathCapacity] = {};
  const std::string& previous = names_[index - 1];
  if (previous.size() + 8 >= sizeof(name)) return previous + ".next";
  std::memcpy(name, previous.c_str(), previous.size() + 1);
  makeNextVolumeName(name, settings_.oldVolumeNames);
  return name;
}

std::vector<uint8_t> ArchiveSink::mainBytes() const {
  MainEntry main;
  main.flags = settings_.mainFlags;
  if (settings_.volumeSize != 0 && !settings_.oldVolumeNames) main.flags |= kMainNewNumbering;
  if (!settings_.headerPassword.empty()) main.flags |= kMainEncryptedHeaders;
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock(main);
  return writer.bytes();
}

// The writer lays out and checks every header form; a scratch writer that
// has seen the same main block gives one header (encrypted if so chosen)
// with its CRC. Returns where the next header starts in the scratch bytes.
size_t ArchiveSink::startScratch(ArchiveWriter& writer) const {
  MainEntry main;
  if (!settings_.headerPassword.empty()) main.flags |= kMainEncryptedHeaders;
  writer.marker();
  writer.mainBlock(main);
  if (!settings_.headerPassword.empty()) writer.setHeaderPassword(settings_.headerPassword, settings_.headerSalt);
  return writer.size();
}

std::vector<uint8_t> ArchiveSink::headerBytes(const FileEntry& entry, bool subBlock) const {
  ArchiveWriter writer;
  const size_t at = startScratch(writer);
  if (subBlock)
    writer.subBlock(entry);
  else
    writer.file(entry);
  const std::vector<uint8_t>& all = writer.bytes();
  return std::vector<uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
}

std::vector<uint8_t> ArchiveSink::endBytes(bool another) const {
  EndEntry end;
  end.flags = another ? kEndNextVolume : 0;
  ArchiveWriter writer;
  const size_t at = startScratch(writer);
  writer.endBlock(end);
  const std::vector<uint8_t>& all = writer.bytes();
  return std::vector<uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
}

bool ArchiveSink::fail(const std::string& message, int code) {
  if (error_.empty()) {
    error_ = message;
    errorCode_ = code;
  }
  return false;
}

bool ArchiveSink::put(const uint8_t* bytes, size_t count) {
  if (count == 0) return true;
  if (std::fwrite(bytes, 1, count, file_) != count)
    return fail("cannot write " + names_.back() + ": " + std::strerror(errno), kExitWriteError);
  volumeBytes_ += count;
  totalWritten_ += count;
  return true;
}

bool ArchiveSink::putAt(uint64_t offset, const std::vector<uint8_t>& bytes) {
  if (!seekTo(file_, offset) || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
      !seekEnd(file_))
    return fail("cannot write " + names_.back() + ": " + std::strerror(errno), kExitWriteError);
  return true;
}

uint64_t ArchiveSink::roomLeft() const {
  if (settings_.volumeSize == 0) return UINT64_MAX;
  const uint64_t used = volumeBytes_ + endLength_;
  return used >= settings_.volumeSize ? 0 : settings_.volumeSize - used;
}

bool ArchiveSink::open() {
  endLength_ = endBytes(false).size();
  if (settings_.volumeSize != 0 &&
      settings_.prefix.size() + kVolumeStart + endLength_ + 64 > settings_.volumeSize)
    return fail("a volume of " + std::to_string(settings_.volumeSize) + " bytes cannot hold the " +
                    std::to_string(settings_.prefix.size()) + "-byte stub and an archive",
                kExitFatal);
  return startVolume();
}

bool ArchiveSink::startVolume() {
  const std::string name = nameOfVolume(names_.size());
  std::string temporary;
  errno = 0;
  file_ = createTemporary(name, &temporary);
  names_.push_back(name);
  if (!file_) return fail("cannot create " + temporary + ": " + std::strerror(errno), kExitCannotCreate);
  temporaries_.push_back(temporary);
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  volumeBytes_ = 0;
  if (names_.size() == 1 && !put(settings_.prefix.data(), settings_.prefix.size())) return false;
  const std::vector<uint8_t> start = mainBytes();
  return put(start.data(), start.size());
}

bool ArchiveSink::endVolume(bool another) {
  const std::vector<uint8_t> end = endBytes(another);
  if (!put(end.data(), end.size())) return false;
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed) return fail("cannot write " + names_.back() + ": " + std::strerror(errno), kExitWriteError);
  return true;
}

bool ArchiveSink::subBlock(const FileEntry& entry, bool mayMove) {
  const std::vector<uint8_t> bytes = headerBytes(entry, true);
  if (settings_.volumeSize != 0 && volumeBytes_ + bytes.size() + endLength_ > settings_.volumeSize) {
    // The extraction applies a sub-block to the entry before it across a
    // volume change too, so it may open the next volume.
    if (!mayMove || kVolumeStart + bytes.size() + endLength_ > settings_.volumeSize)
      return fail("the " + entry.name + " block (" + std::to_string(bytes.size()) +
                      " bytes) does not fit in a volume of " + std::to_string(settings_.volumeSize) + " bytes",
                  kExitFatal);
    if (!endVolume(true) || !startVolume()) return false;
  }
  return put(bytes.data(), bytes.size());
}

bool ArchiveSink::startPart() {
  FileEntry header = part_.entry;
  header.packedSize = 0;
  header.dataCrc = 0;
  if (part_.continued) header.flags |= kFileSplitBefore;
  const std::vector<uint8_t> bytes = headerBytes(header, false);
  // A part needs room for its header and at least one byte of data.
  const uint64_t need = bytes.size() + 1;
  if (settings_.volumeSize != 0 && roomLeft() < need) {
    const uint64_t fresh = kVolumeStart;
    if (fresh + endLength_ + need > settings_.volumeSize)
      return fail("the header of " + part_.entry.name + " does not fit in a volume of " +
                      std::to_string(settings_.volumeSize) + " bytes",
                  kExitFatal);
    if (!endVolume(true) || !startVolume()) return false;
  }
  part_.headerAt = volumeBytes_;
  part_.headerLength = bytes.size();
  part_.packed = 0;
  part_.packedCrc = kCrcInitial;
  return put(bytes.data(), bytes.size());
}

bool ArchiveSink::endPart(bool last, uint32_t dataCrc) {
  FileEntry header = part_.entry;
  header.packedSize = part_.packed;
  // A part that goes on in the next volume carries the CRC of its own
  // packed bytes; the last part the CRC of the whole file.
  header.dataCrc = last ? dataCrc : ~part_.packedCrc;
  if (part_.continued) header.flags |= kFileSplitBefore;
  if (!last) header.flags |= kFileSplitAfter;
  const std::vector<uint8_t> bytes = headerBytes(header, false);
  if (bytes.size() != part_.headerLength)
    return fail("the header of " + part_.entry.name + " changed its length (file grew past 4 GiB?)", kExitFatal);
  return putAt(part_.headerAt, bytes);
}

bool ArchiveSink::beginFile(const FileEntry& entry) {
  part_ = OpenPart();
  part_.entry = entry;
  part_.entry.data.clear();
  part_.entry.packedData = std::vector<uint8_t>();
  part_.entry.password.clear();
  return startPart();
}

bool ArchiveSink::write(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    uint64_t room = roomLeft();
    if (room == 0) {
      if (!endPart(false, 0) || !endVolume(true) || !startVolume()) return false;
      part_.continued = true;
      if (!startPart()) return false;
      room = roomLeft();
    }
    const size_t take = static_cast<size_t>(std::min<uint64_t>(room, count));
    if (!put(bytes, take)) return false;
    part_.packedCrc = crc32Update(part_.packedCrc, bytes, take);
    part_.packed += take;
    bytes += take;
    count -= take;
  }
  return true;
}

bool ArchiveSink::endFile(uint32_t dataCrc) {
  return endPart(true, dataCrc);
}

bool ArchiveSink::finish() {
  if (!file_) return fail("the archive was not opened", kExitFatal);
  if (!endVolume(false)) return false;
  // A set that fits in one volume keeps the name it was given.
  if (names_.size() == 1) names_[0] = settings_.output;
  for (size_t i = 0; i < names_.size(); i++) {
    std::error_code code;
    fs::rename(pathOf(temporaries_[i]), pathOf(names_[i]), code);
    if (code) {
      fail("cannot create " + names_[i] + ": " + code.message(), kExitCannotCreate);
      // Volumes already renamed go too: a set with a gap is of no use.
      for (size_t j = 0; j < i; j++) fs::remove(pathOf(names_[j]), code);
      abandon();
      return false;
    }
  }
  finalNames_ = names_;
  finished_ = true;
  return true;
}

void ArchiveSink::abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  for (const std::string& temporary : temporaries_) {
    std::error_code ignored;
    fs::remove(pathOf(temporary), ignored);
  }
  temporaries_.clear();
  finished_ = true;
}
