// vok a and vok sfx: store files and folders in a new archive, or in a new
// installer (the stub followed by the archive, the script as its comment).
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "archive/blocks.h"
#include "archive/marker.h"
#include "cli/archive_sink.h"
#include "cli/cli_front_end.h"
#include "cli/commands.h"
#include "cli/comment_text.h"
#include "cli/data_cipher.h"
#include "cli/entry_names.h"
#include "cli/file_extras.h"
#include "cli/file_tree.h"
#include "cli/pack_options.h"
#include "cli/pack_workers.h"
#include "cli/progress_bar.h"
#include "cli/utf8_paths.h"
#include "common/error_state.h"
#include "common/memory.h"
#include "common/secrets.h"
#include "common/resource_limits.h"
#include "crypt/crc32.h"
#include "crypt/key_derivation.h"
#include "os/file_metadata.h"
#include "pack/compressor.h"
#include "pack/padded_cipher.h"
#include "pack/segmented_stream.h"
#include "pe/stub_identity.h"

namespace fs = std::filesystem;

namespace {

// Files up to one piece are packed in memory, where the packer sees them
// whole; larger ones are read and packed in pieces.
const uint64_t kLargestWholeFile = kPackPieceBytes;
// A file packed in pieces reserves the 64-bit size fields from this size
// on: its packed size is known only at the end, and data that does not
// shrink grows a little.
const uint64_t kLargeSizesForPieces = uint64_t(1) << 31;
// Above this the header reserves the 64-bit size fields: the packed size
// of a stored and encrypted file is its size rounded up to 16 bytes.
const uint64_t kLargeSizeThreshold = 0xFFFFFFFFull - 16;
const size_t kChunk = size_t(1) << 20;
// The version of the 2.9 method for stored files and folders.
const uint8_t kPackVersion = kPackUnpackVersion;

volatile std::sig_atomic_t breakRequested = 0;

void onBreak(int) { breakRequested = 1; }

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string defaultStub(bool admin) {
  const char* name = admin ? "vok-sfx-admin.exe" : "vok-sfx.exe";
  if (const char* fromEnvironment = std::getenv(admin ? "VOK_SFX_ADMIN_STUB" : "VOK_SFX_STUB"))
    return fromEnvironment;
  std::error_code code;
#ifdef _WIN32
  const fs::path self = _pgmptr != nullptr ? pathOf(_pgmptr) : fs::path();
  if (self.empty()) code = std::make_error_code(std::errc::no_such_file_or_directory);
#else
  const fs::path self = fs::read_symlink("/proc/self/exe", code);
#endif
  const fs::path folder = code ? fs::current_path(code) : self.parent_path();
  // Next to vok, where `make install` puts it (lib/vok beside bin), or in
  // the Windows build folder beside the native one.
  for (const fs::path& candidate :
       {folder / name, folder / ".." / "lib" / "vok" / name, folder / ".." / "win64" / name})
    if (fs::exists(candidate, code)) return textOf(candidate);
  return "";
}

// The product's icon and version resource in the stub's image, when the
// command line gives them. -1 when the stub is ready, else the exit code.
int giveIdentity(const PackOptions& options, std::vector<uint8_t>& stub, const std::string& stubName) {
  if (options.iconFile.empty() && options.versionInfo.empty()) return -1;
  StubIdentity identity;
  identity.version = options.versionInfo;
  std::string error;
  if (!options.iconFile.empty()) {
    std::vector<uint8_t> icon;
    if (!readWholeFile(options.iconFile, icon)) {
      complain("cannot read the icon %s", options.iconFile.c_str());
      return kExitOpenError;
    }
    if (!readIconFile(icon, identity.icon, error)) {
      complain("%s: %s", options.iconFile.c_str(), error.c_str());
      return kExitFatal;
    }
  }
  if (!applyStubIdentity(stub, identity, error)) {
    complain("cannot change the resources of the stub %s: %s", stubName.c_str(), error.c_str());
    return kExitFatal;
  }
  // The installer finds its archive by the first marker in the file: the
  // new resources must not hold one.
  for (size_t i = 0; i + kMarkerSize <= stub.size(); i++)
    if (isMarker(&stub[i])) {
      complain("the icon or version strings contain the archive marker; the installer could not find its archive");
      return kExitFatal;
    }
  return -1;
}

SaltBytes randomSalt() {
  std::random_device random;
  SaltBytes salt;
  for (uint8_t& byte : salt) byte = static_cast<uint8_t>(random());
  return salt;
}

FileEntry entryFor(const SourceItem& item) {
  FileEntry entry;
  entry.directory = item.directory;
  entry.attributes = item.attributes;
  entry.dosTime = item.dosTime;
  entry.unpackVersion = kPackVersion;
  if (item.oddSecond || item.fraction != 0) {
    entry.modified.present = true;
    entry.modified.extraSecond = item.oddSecond;
    entry.modified.fraction = item.fraction;
    entry.modified.fractionBytes = item.fraction == 0 ? 0 : (item.fraction & 0xFFFF) == 0 ? 1
                                                          : (item.fraction & 0xFF) == 0    ? 2
                                                                                           : 3;
  }
  entry.unpackedSize = item.directory ? 0 : item.size;
  entry.largeSizes = item.size > kLargeSizeThreshold;
  return entry;
}

// Whether `path` is the archive being made, or in the folder of a split
// one a volume of that name: NAME.partN.EXT or NAME.partN.vok in the new
// scheme, NAME.EXT and NAME.v00 and on (any letter or digit, two digits) in
// the old one.
bool isOwnOutput(const std::string& path, const PackOptions& options) {
  std::error_code code;
  if (fs::exists(pathOf(options.output), code) && fs::equivalent(pathOf(path), pathOf(options.output), code))
    return true;
  if (options.volumeSize == 0) return false;
  const fs::path output = pathOf(options.output), candidate = pathOf(path);
  const fs::path outputFolder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
  const fs::path candidateFolder = candidate.parent_path().empty() ? fs::path(".") : candidate.parent_path();
  if (!fs::equivalent(outputFolder, candidateFolder, code)) return false;
  const std::string stem = textOf(output.stem()), extension = textOf(output.extension());
  const std::string name = textOf(candidate.filename());
  if (options.oldVolumeNames)
    return name == textOf(output.filename()) ||
           (name.size() == stem.size() + 4 && name.compare(0, stem.size() + 1, stem + ".") == 0 &&
            std::isalnum(static_cast<unsigned char>(name[stem.size() + 1])) &&
            std::isdigit(static_cast<unsigned char>(name[stem.size() + 2])) &&
            std::isdigit(static_cast<unsigned char>(name[stem.size() + 3])));
  for (const std::string& ending : {extension, std::string(".vok")}) {
    const std::string prefix = stem + ".part";
    if (name.size() <= prefix.size() + ending.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
      continue;
    const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - ending.size());
    if (number.find_first_not_of("0123456789") == std::string::npos) return true;
  }
  return false;
}

// The sketch of a file's first bytes; a file that cannot be read gets an
// empty one (packing it reports the error).
ContentSketch sketchFile(const std::string& path) {
  std::vector<uint8_t> head(kSketchBytes);
  std::ifstream in(path, std::ios::binary);
  if (!in) return ContentSketch();
  in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
  return sketchContent(head.data(), size_t(in.gcount()));
}

// Folders first as they came, then the files in the order the compressor
// suggests for a solid stream; when `byContent`, like files together,
// which reads the start of every file once more.
std::vector<SourceItem> solidOrdered(const std::vector<SourceItem>& items, bool byContent) {
  std::vector<SourceItem> ordered, files;
  std::vector<std::string> names;
  for (const SourceItem& item : items) {
    if (item.directory) {
      ordered.push_back(item);
    } else {
      files.push_back(item);
      names.push_back(item.archivePath);
    }
  }
  auto sketchOf = [&](size_t index) {
    return files[index].size == 0 ? ContentSketch() : sketchFile(files[index].diskPath);
  };
  const std::vector<size_t> order = byContent ? Compressor::solidOrder(names, sketchOf) : Compressor::solidOrder(names);
  for (size_t index : order) ordered.push_back(files[index]);
  return ordered;
}

int threadCount(const PackOptions& options) {
  return options.threads > 0 ? options.threads : std::max(1, int(std::thread::hardware_concurrency()));
}

// One run of `vok a` or `vok sfx`.
class Packer {
 public:
  explicit Packer(PackOptions& options)
      : options_(options), threads_(threadCount(options)), compressor_(options.compression) {}

  ~Packer() {
    wipeMemory(keys_, sizeof(keys_));
    wipeMemory(ivs_, sizeof(ivs_));
    forgetDerivedKeys();
  }
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  int run();

 private:
  int prepare(SinkSettings& settings, std::vector<uint8_t>& comment);
  int addItem(const SourceItem& item);
  bool packed(const SourceItem& item) const {
    return !item.directory && item.size > 0 && options_.compression.level > 0;
  }
  bool packedWhole(const SourceItem& item) const { return packed(item) && item.size <= kLargestWholeFile; }
  // The archive entry of an item, without its data.
  int entryOf(const SourceItem& item, FileEntry& entry);
  int addStreamed(const SourceItem& item, FileEntry& entry);
  int addPacked(const SourceItem& item, FileEntry& entry);
  // Files packed as one stream cut into segments on worker threads: every
  // file of a solid archive, or one large file of a non-solid one. Items
  // outside the stream (folders, empty files) are written in their place.
  int addStream(const std::vector<const SourceItem*>& items);
  int addStreamFile(SegmentedStream& stream, const SourceItem& item, std::vector<uint8_t>& piece);
  bool streamOutput(size_t file, const std::vector<uint8_t>& bytes, bool ends);
  // The security descriptor and streams of the entry just written.
  int addExtras(const SourceItem& item, const FileEntry& entry);
  // Sends data-area bytes through the cipher (when encrypting) to the sink.
  bool emit(const uint8_t* bytes, size_t count, DataCipher* cipher);
  bool emitEnd(DataCipher* cipher);
  int sinkFailed();
  void progressTick() { progress_->update(filesDone_, bytesDone_); }

  // Its password moves to password_ once asked for.
  PackOptions& options_;
  const int threads_;
  // The data key and IV for the archive's salt, derived once for each of
  // the two hash variants (file versions below 36 and from 36 on).
  const uint8_t* keyFor(uint8_t unpackVersion, const uint8_t** iv);

  // Linked for fail() while the run lasts and wiped when it ends.
  std::string password_;
  std::unique_ptr<HeldPassword> heldPassword_;
  uint8_t keys_[2][16] = {}, ivs_[2][16] = {};
  ScopedSecret keysSecret_{keys_, sizeof(keys_)};
  ScopedSecret ivsSecret_{ivs_, sizeof(ivs_)};
  bool derived_[2] = {false, false};
  SaltBytes dataSalt_ = {};
  // Chooses the method and filters of each file of a segmented stream
  // (whose workers pack it) and, with one thread, packs the whole files of
  // a non-solid archive.
  Compressor compressor_;
  std::unique_ptr<ArchiveSink> sink_;
  // Whole files of a non-solid archive are packed ahead on these threads.
  std::unique_ptr<PackWorkers> workers_;
  std::unique_ptr<ProgressBar> progress_;
  uint64_t filesDone_ = 0, bytesDone_ = 0;
  uint64_t files_ = 0, folders_ = 0;
  bool systemLists_ = false;  // the security privilege is held
  std::vector<uint8_t> scratch_;

  // The files of the stream being packed, in stream order.
  struct StreamFile {
    const SourceItem* item = nullptr;
    FileEntry entry;
    uint32_t crc = 0;  // known once the file is read
    std::unique_ptr<DataCipher> cipher;
    bool begun = false, ended = false;
    std::vector<const SourceItem*> after;  // written once this file ends
  };
  std::deque<StreamFile> streamFiles_;
  int streamError_ = -1;       // why the stream's output stopped
  bool storeInstead_ = false;  // a non-solid file's start does not shrink
};

int Packer::sinkFailed() {
  progress_->finish();
  complain("%s", sink_->error().c_str());
  sink_->abandon();
  return sink_->errorCode() ? sink_->errorCode() : kExitFatal;
}

bool Packer::emit(const uint8_t* bytes, size_t count, DataCipher* cipher) {
  if (!cipher) return sink_->write(bytes, count);
  cipher->feed(bytes, count, scratch_);
  return sink_->write(scratch_.data(), scratch_.size());
}

bool Packer::emitEnd(DataCipher* cipher) {
  if (!cipher) return true;
  cipher->finish(scratch_);
  return sink_->write(scratch_.data(), scratch_.size());
}

int Packer::prepare(SinkSettings& settings, std::vector<uint8_t>& comment) {
  if (options_.sfx) {
    const std::string stub = options_.stub.empty() ? defaultStub(options_.adminStub) : options_.stub;
    const char* stubName = options_.adminStub ? "vok-sfx-admin.exe" : "vok-sfx.exe";
    if (stub.empty()) {
      complain("cannot find %s next to vok (give the stub with --stub FILE)", stubName);
      return kExitOpenError;
    }
    if (!readWholeFile(stub, settings.prefix) || settings.prefix.empty()) {
      complain("cannot read the stub %s", stub.c_str());
      return kExitOpenError;
    }
    const int identity = giveIdentity(options_, settings.prefix, stub);
    if (identity >= 0) return identity;
  }
  if (!options_.commentFile.empty() && !readWholeFile(options_.commentFile, comment)) {
    complain("cannot read the %s %s", options_.sfx ? "script" : "comment", options_.commentFile.c_str());
    return kExitOpenError;
  }
  // Readers hold a comment in memory only up to the cap; a larger one would
  // read back as damaged.
  if (!comment.empty() && commentFormOf(comment).bytes.size() > kMaxHeldSubBlockData) {
    complain("the %s %s is larger than the %u bytes an archive comment may hold", options_.sfx ? "script" : "comment",
             options_.commentFile.c_str(), static_cast<unsigned>(kMaxHeldSubBlockData));
    return kExitFatal;
  }
  if (!obtainPassword(options_.password, true)) return kExitFatal;
  takePassword(options_.password, password_);
  heldPassword_ = std::make_unique<HeldPassword>(password_);
  // One salt for the archive's data: the key is derived once, here and in
  // the reader, which keeps the keys it derived.
  if (!password_.empty()) dataSalt_ = randomSalt();
  if (options_.encryptHeaders) {
    settings.headerPassword = password_;
    settings.headerSalt = randomSalt();
  }
  settings.output = options_.output;
  settings.volumeSize = options_.volumeSize;
  settings.oldVolumeNames = options_.oldVolumeNames;
  settings.mainFlags = compressor_.mainFlags();
  return -1;
}

const uint8_t* Packer::keyFor(uint8_t unpackVersion, const uint8_t** iv) {
  const int variant = unpackVersion >= 36 ? 1 : 0;
  if (!derived_[variant]) {
    deriveKeyAndIv(password_.c_str(), dataSalt_.data(), variant == 1, keys_[variant], ivs_[variant]);
    derived_[variant] = true;
  }
  *iv = ivs_[variant];
  return keys_[variant];
}

int Packer::addStreamed(const SourceItem& item, FileEntry& entry) {
  std::FILE* in = std::fopen(item.diskPath.c_str(), "rb");
  if (!in) {
    progress_->finish();
    complain("cannot open %s: %s", item.diskPath.c_str(), std::strerror(errno));
    return kExitOpenError;
  }
  entry.method = kMethodStored;
  std::unique_ptr<DataCipher> cipher;
  if (!password_.empty()) {
    const uint8_t* iv;
    const uint8_t* key = keyFor(entry.unpackVersion, &iv);
    cipher = std::make_unique<DataCipher>(key, iv);
  }
  if (!sink_->beginFile(entry)) {
    std::fclose(in);
    return sinkFailed();
  }
  std::vector<uint8_t> buffer(kChunk);
  uint32_t crc = kCrcInitial;
  uint64_t total = 0;
  for (;;) {
    if (breakRequested) {
      std::fclose(in);
      return kExitUserBreak;
    }
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    if (got == 0) break;
    crc = crc32Update(crc, buffer.data(), got);
    total += got;
    bytesDone_ += got;
    if (!emit(buffer.data(), got, cipher.get())) {
      std::fclose(in);
      return sinkFailed();
    }
    progressTick();
  }
  const bool readError = std::ferror(in) != 0;
  std::fclose(in);
  if (readError || total != item.size) {
    progress_->finish();
    complain(readError ? "cannot read %s" : "%s changed while it was being stored", item.diskPath.c_str());
    return kExitOpenError;
  }
  if (!emitEnd(cipher.get()) || !sink_->endFile(~crc)) return sinkFailed();
  return -1;
}

int Packer::addPacked(const SourceItem& item, FileEntry& entry) {
  const WholeFileResult result =
      workers_ ? workers_->takeNext() : readAndPack(compressor_, item.diskPath, item.archivePath, item.size);
  if (result.error >= 0) {
    progress_->finish();
    complain("%s", result.message.c_str());
    return result.error;
  }
  const std::vector<uint8_t>& data = result.data;
  const uint32_t crc = result.crc;
  const PackedFile& packed = result.packed;
  const uint8_t* area = packed.data.data();
  size_t areaSize = packed.data.size();
  entry.method = packed.method;
  entry.unpackVersion = packed.unpackVersion;
  entry.flags |= packed.flags;
  // Data that does not shrink is stored; a solid stream must go on.
  if (!options_.compression.solid && packed.data.size() >= data.size()) {
    entry.method = kMethodStored;
    entry.unpackVersion = kPackVersion;
    entry.flags &= static_cast<uint16_t>(~(kFileSolid | kFileDirectoryMask));
    area = data.data();
    areaSize = data.size();
  }
  std::unique_ptr<DataCipher> cipher;
  if (!password_.empty()) {
    const uint8_t* iv;
    const uint8_t* key = keyFor(entry.unpackVersion, &iv);
    cipher = std::make_unique<DataCipher>(key, iv);
  }
  if (!sink_->beginFile(entry)) return sinkFailed();
  for (size_t offset = 0; offset < areaSize; offset += kChunk) {
    if (breakRequested) return kExitUserBreak;
    const size_t take = std::min(kChunk, areaSize - offset);
    if (!emit(area + offset, take, cipher.get())) return sinkFailed();
    bytesDone_ += static_cast<uint64_t>(double(take) / double(areaSize) * double(data.size()));
    progressTick();
  }
  if (!emitEnd(cipher.get()) || !sink_->endFile(crc)) return sinkFailed();
  return -1;
}

// Reads up to `buffer.size()` bytes; fewer only at the end of the file.
size_t readPiece(std::FILE* in, std::vector<uint8_t>& buffer) {
  size_t got = 0;
  while (got < buffer.size()) {
    const size_t n = std::fread(buffer.data() + got, 1, buffer.size() - got, in);
    if (n == 0) break;
    got += n;
  }
  return got;
}

int Packer::addStream(const std::vector<const SourceItem*>& items) {
  uint64_t streamBytes = 0;
  for (const SourceItem* item : items)
    if (packed(*item)) streamBytes += item->size;
  streamFiles_.clear();
  streamError_ = -1;
  storeInstead_ = false;
  int result = -1;
  try {
    SegmentedStream stream(compressor_, threads_, streamBytes,
                           [this](size_t file, const std::vector<uint8_t>& bytes, bool ends) {
                             return streamOutput(file, bytes, ends);
                           });
    std::vector<uint8_t> piece(kPackPieceBytes);
    for (const SourceItem* item : items) {
      if (!packed(*item)) {
        if (!streamFiles_.empty() && !streamFiles_.back().ended) streamFiles_.back().after.push_back(item);
        else result = addItem(*item);
      } else {
        result = addStreamFile(stream, *item, piece);
      }
      if (result >= 0) break;
    }
    if (result < 0 && !stream.finish()) result = kExitFatal;
  } catch (const std::exception& failure) {
    progress_->finish();
    complain("cannot pack: %s", failure.what());
    return kExitFatal;
  }
  if (storeInstead_) {
    // The start of a large file does not shrink: stored costs nothing to
    // unpack.
    const SourceItem& item = *streamFiles_.front().item;
    FileEntry entry;
    result = entryOf(item, entry);
    if (result < 0) result = addStreamed(item, entry);
    if (result < 0 && (options_.acl || options_.streams)) result = addExtras(item, entry);
    filesDone_++;
    progressTick();
    return result;
  }
  if (streamError_ >= 0) return streamError_;
  return result;
}

int Packer::addStreamFile(SegmentedStream& stream, const SourceItem& item, std::vector<uint8_t>& piece) {
  StreamFile file;
  file.item = &item;
  int result = entryOf(item, file.entry);
  if (result >= 0) return result;
  files_++;
  std::FILE* in = std::fopen(item.diskPath.c_str(), "rb");
  if (!in) {
    progress_->finish();
    complain("cannot open %s: %s", item.diskPath.c_str(), std::strerror(errno));
    return kExitOpenError;
  }
  auto closeReturning = [&](int code) {
    std::fclose(in);
    return code;
  };
  size_t got = readPiece(in, piece);
  uint32_t crc = crc32Update(kCrcInitial, piece.data(), got);
  uint64_t total = got;
  const PackedFile header = stream.beginFile(piece.data(), got);
  FileEntry& entry = file.entry;
  entry.method = header.method;
  entry.unpackVersion = header.unpackVersion;
  entry.flags |= header.flags;
  // The packed size is known only at the end; data that does not shrink
  // grows a little.
  entry.largeSizes = entry.largeSizes || item.size >= kLargeSizesForPieces;
  if (!password_.empty()) {
    const uint8_t* iv;
    const uint8_t* key = keyFor(entry.unpackVersion, &iv);
    file.cipher = std::make_unique<DataCipher>(key, iv);
  }
  streamFiles_.push_back(std::move(file));
  bool ok = stream.add(piece.data(), got);
  bytesDone_ += got;
  progressTick();
  while (ok && got == piece.size() && total < item.size) {
    if (breakRequested) return closeReturning(kExitUserBreak);
    got = readPiece(in, piece);
    if (got == 0) break;
    crc = crc32Update(crc, piece.data(), got);
    total += got;
    ok = stream.add(piece.data(), got);
    bytesDone_ += got;
    progressTick();
  }
  if (!ok) return closeReturning(streamError_ >= 0 ? streamError_ : kExitFatal);
  const bool readError = std::ferror(in) != 0;
  const bool grew = std::fgetc(in) != EOF;
  std::fclose(in);
  if (readError || grew || total != item.size) {
    progress_->finish();
    complain(readError ? "cannot read %s" : "%s changed while it was being stored", item.diskPath.c_str());
    return kExitOpenError;
  }
  streamFiles_.back().crc = ~crc;
  if (!stream.endFile()) return streamError_ >= 0 ? streamError_ : kExitFatal;
  return -1;
}

bool Packer::streamOutput(size_t index, const std::vector<uint8_t>& bytes, bool ends) {
  if (storeInstead_ || streamError_ >= 0) return false;
  StreamFile& file = streamFiles_[index];
  if (!file.begun) {
    if (!options_.compression.solid && bytes.size() >= std::min<uint64_t>(file.item->size, kStreamSegmentBytes)) {
      storeInstead_ = true;
      return false;
    }
    if (!sink_->beginFile(file.entry)) {
      streamError_ = sinkFailed();
      return false;
    }
    file.begun = true;
  }
  if (breakRequested) {
    streamError_ = kExitUserBreak;
    return false;
  }
  if (!emit(bytes.data(), bytes.size(), file.cipher.get())) {
    streamError_ = sinkFailed();
    return false;
  }
  if (!ends) return true;
  if (!emitEnd(file.cipher.get()) || !sink_->endFile(file.crc)) {
    streamError_ = sinkFailed();
    return false;
  }
  file.ended = true;
  int result = options_.acl || options_.streams ? addExtras(*file.item, file.entry) : -1;
  filesDone_++;
  progressTick();
  for (size_t i = 0; result < 0 && i < file.after.size(); i++) result = addItem(*file.after[i]);
  if (result >= 0) {
    streamError_ = result;
    return false;
  }
  return true;
}

int Packer::entryOf(const SourceItem& item, FileEntry& entry) {
  entry = entryFor(item);
  std::string error;
  if (!setEntryNames(entry, item.archivePath, error)) {
    progress_->finish();
    complain("%s", error.c_str());
    return kExitFatal;
  }
  if (!password_.empty() && !item.directory) {
    entry.flags |= kFileEncrypted;
    entry.salt = dataSalt_;
  }
  return -1;
}

int Packer::addItem(const SourceItem& item) {
  if (packed(item) && !packedWhole(item)) {
    // A large file is a stream of its own, which writes its entry and
    // extras.
    const uint64_t before = bytesDone_;
    const int result = addStream({&item});
    bytesDone_ = before + item.size;
    return result;
  }
  FileEntry entry;
  int result = entryOf(item, entry);
  if (result >= 0) return result;
  if (item.directory) {
    folders_++;
    if (!sink_->beginFile(entry) || !sink_->endFile(0)) return sinkFailed();
  } else {
    files_++;
    // Empty files carry no data; they are stored and leave a solid stream
    // alone.
    const uint64_t before = bytesDone_;
    if (!packed(item)) result = addStreamed(item, entry);
    else result = addPacked(item, entry);
    bytesDone_ = before + item.size;
  }
  if (result < 0 && (options_.acl || options_.streams)) result = addExtras(item, entry);
  filesDone_++;
  progressTick();
  return result;
}

int Packer::addExtras(const SourceItem& item, const FileEntry& entry) {
  std::vector<ExtraBlock> blocks;
  std::string error;
  if (!readFileExtras(item.diskPath, options_.acl, options_.streams, systemLists_, blocks, error)) {
    progress_->finish();
    complain("%s", error.c_str());
    return kExitOpenError;
  }
  for (const ExtraBlock& block : blocks) {
    FileEntry sub = namedSubBlock(block.type, block.data);
    sub.extraData = block.extraData;
    sub.unpackVersion = kPackVersion;
    sub.dosTime = entry.dosTime;
    if (!password_.empty()) {
      sub.password = password_;
      sub.salt = dataSalt_;
    }
    HeldPassword heldSubPassword(sub.password);
    if (!sink_->subBlock(sub, true)) return sinkFailed();
  }
  return -1;
}

int Packer::run() {
  SinkSettings settings;
  std::vector<uint8_t> comment;
  int result = prepare(settings, comment);
  HeldPassword heldHeaderPassword(settings.headerPassword);
  if (result >= 0) return result;

  std::vector<SourceItem> items;
  for (const std::string& input : options_.inputs) {
    std::string error;
    if (!collectItems(input, options_.excludes, items, error)) {
      complain("%s", error.c_str());
      return kExitOpenError;
    }
  }
  // An archive that would contain itself: leave the old copy out, and the
  // volumes of an earlier run.
  std::vector<SourceItem> kept;
  for (const SourceItem& item : items)
    if (item.directory || !isOwnOutput(item.diskPath, options_)) kept.push_back(item);
  items.swap(kept);
  // A solid stream packs better with files of one kind side by side.
  if (options_.compression.solid) items = solidOrdered(items, options_.compression.level > 0);
  uint64_t totalBytes = 0;
  for (const SourceItem& item : items) totalBytes += item.size;

  crc32Init();
  sink_ = std::make_unique<ArchiveSink>(settings);
  progress_ = std::make_unique<ProgressBar>(!options_.quiet && stderrIsTerminal(), items.size(), totalBytes);
  if (!sink_->open()) return sinkFailed();
  if (!comment.empty()) {
    const CommentForm form = commentFormOf(comment);
    FileEntry entry = namedSubBlock("CMT", form.bytes);
    if (form.utf16) entry.attributes = kSubBlockUtf16;
    entry.unpackVersion = kPackVersion;
    if (!sink_->subBlock(entry, false)) return sinkFailed();
  }
  if (options_.acl) systemLists_ = os::enableSecurityReading();
  std::signal(SIGINT, onBreak);
  std::signal(SIGTERM, onBreak);
#ifdef SIGXFSZ
  // A file size limit then shows as a write error, which cleans up.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  const int threads = threads_;
  if (threads > 1 && !options_.compression.solid && options_.compression.level > 0)
    workers_ = std::make_unique<PackWorkers>(options_.compression, threads);
  // Files are queued ahead of the one being written, enough to keep every
  // worker busy while the writer waits for the oldest.
  size_t nextQueued = 0;
  std::vector<const SourceItem*> stream;
  if (options_.compression.solid && options_.compression.level > 0) {
    // One stream of every file, cut into segments for the threads.
    for (const SourceItem& item : items) stream.push_back(&item);
    result = addStream(stream);
  }
  for (size_t i = 0; stream.empty() && i < items.size(); i++) {
    const SourceItem& item = items[i];
    for (; workers_ && nextQueued < items.size(); nextQueued++) {
      const SourceItem& next = items[nextQueued];
      if (!packedWhole(next)) continue;
      if (!workers_->hasRoomFor(next.size)) break;
      workers_->submit(next.diskPath, next.archivePath, next.size);
    }
    result = addItem(item);
    if (breakRequested) result = kExitUserBreak;
    if (result >= 0) break;
  }
  if (result < 0 && !sink_->finish()) result = sinkFailed();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  progress_->finish();
  if (result >= 0) {
    sink_->abandon();
    if (result == kExitUserBreak) complain("stopped; nothing was written");
    return result;
  }
  if (!options_.quiet) {
    const std::vector<std::string>& names = sink_->volumeNames();
    std::printf("%s: %llu files, %llu folders, %s in %s", names.front().c_str(),
                static_cast<unsigned long long>(files_), static_cast<unsigned long long>(folders_),
                humanBytes(totalBytes).c_str(), humanBytes(sink_->bytesWritten()).c_str());
    if (names.size() > 1) std::printf(" (%zu volumes, the last %s)", names.size(), names.back().c_str());
    std::printf("\n");
  }
  return kExitSuccess;
}

}  // namespace

int addCommand(const Arguments& arguments) {
  PackOptions options;
  const int parsed = parsePackOptions(arguments, false, options);
  if (parsed >= 0) return parsed;
  return Packer(options).run();
}

int sfxCommand(const Arguments& arguments) {
  PackOptions options;
  const int parsed = parsePackOptions(arguments, true, options);
  if (parsed >= 0) return parsed;
  return Packer(options).run();
}
