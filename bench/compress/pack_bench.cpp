// Packs the members of a tar file with the packer's Compressor, as the
// command-line tool would pack them as an archive's files, unpacks the
// result with our decoder and checks it, and prints sizes and times for
// bench/compress.py:
//
//   pack_bench CORPUS.tar [--level N] [--method auto|lz|ppmd]
//              [--filters auto|none|x86|delta] [--solid] [--whole]
//              [--ppmd-order N] [--ppmd-mb N] [--runs N]
//
// --whole packs the tar as one file instead of its members. The packed size
// includes an estimate of the file headers (fixed part, name, extended time)
// so that it compares with zip and 7z archives.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "pack/compressor.h"
#include "unpack/lz_decoder.h"
#include "unpack/unpack_io.h"

namespace {

// One regular file taken from the tar: its stored path and contents.
struct Member {
  std::string name;
  std::vector<uint8_t> data;
};

// Appends the whole file to out in 64 KiB reads; false only when the file cannot be opened, as a
// read error just ends the loop.
bool readFile(const char* path, std::vector<uint8_t>& out) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) out.insert(out.end(), buffer, buffer + got);
  std::fclose(file);
  return true;
}

// Walks the 512-byte tar headers: the name is the first 100 bytes up to a NUL, the size is 12
// octal digits at offset 124, the type is at 156. Only regular files (type '0' or NUL) are kept;
// every entry's data is skipped rounded up to 512, so a 1,000-byte file advances 1,024. A header
// starting with NUL ends the walk, and a member whose data would run past the end is dropped.
std::vector<Member> tarMembers(const std::vector<uint8_t>& tar) {
  std::vector<Member> members;
  for (size_t at = 0; at + 512 <= tar.size();) {
    const char* header = reinterpret_cast<const char*>(&tar[at]);
    if (header[0] == 0) break;
    std::string name(header, strnlen(header, 100));
    size_t size = std::strtoull(std::string(header + 124, 12).c_str(), nullptr, 8);
    char type = header[156];
    at += 512;
    if ((type == '0' || type == 0) && at + size <= tar.size())
      members.push_back({name, std::vector<uint8_t>(tar.begin() + at, tar.begin() + at + size)});
    at += (size + 511) / 512 * 512;
  }
  return members;
}

// Feeds one packed file to the decoder and gathers its output into a caller's buffer; start must
// come before each file, as it rewinds the read position and the written count.
class MemoryIO : public UnpackIO {
 public:
  void start(const std::vector<uint8_t>* packed, uint8_t* out, size_t capacity) {
    packed_ = packed;
    readPos_ = 0;
    out_ = out;
    capacity_ = capacity;
    written = 0;
  }
  // Hands out at most count bytes, fewer at the end, and 0 once the packed data is used up.
  int readPacked(uint8_t* buffer, int count) override {
    size_t n = std::min(packed_->size() - readPos_, size_t(count));
    if (n > 0) std::memcpy(buffer, packed_->data() + readPos_, n);
    readPos_ += n;
    return int(n);
  }
  // Copies only what fits in capacity, yet written counts every byte offered, so an output longer
  // than expected still shows as written != size.
  void writeUnpacked(const uint8_t* data, size_t size) override {
    size_t n = std::min(size, capacity_ - written);
    std::memcpy(out_ + written, data, n);
    written += size;
  }
  size_t written = 0;

 private:
  const std::vector<uint8_t>* packed_ = nullptr;
  size_t readPos_ = 0;
  uint8_t* out_ = nullptr;
  size_t capacity_ = 0;
};

// Seconds on the steady clock; only differences between two readings are used.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Processor time of this process: steadier than wall time on a shared machine.
double cpuNow() { return double(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pack_bench CORPUS.tar [options]\n");
    return 2;
  }
  CompressionSettings settings;
  bool whole = false;
  int runs = 1;
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    // next consumes the following argument; with none left it gives an empty string, which atoi
    // reads as 0 and the method and filter choices read as auto.
    auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (a == "--level") settings.level = std::atoi(next().c_str());
    else if (a == "--method") {
      std::string m = next();
      // Any name other than the listed ones selects auto.
      settings.method = m == "lz" ? PackMethod::kLz : m == "ppmd" ? PackMethod::kPpmd : PackMethod::kAuto;
    } else if (a == "--filters") {
      std::string f = next();
      settings.filters = f == "none" ? PackFilters::kNone : f == "x86" ? PackFilters::kX86
                         : f == "delta" ? PackFilters::kDelta : PackFilters::kAuto;
    } else if (a == "--solid") settings.solid = true;
    else if (a == "--whole") whole = true;
    else if (a == "--ppmd-order") settings.ppmdOrder = std::atoi(next().c_str());
    else if (a == "--ppmd-mb") settings.ppmdMemoryMB = std::atoi(next().c_str());
    else if (a == "--runs") runs = std::max(1, std::atoi(next().c_str()));
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  std::vector<uint8_t> tar;
  if (!readFile(argv[1], tar)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  // --whole makes a single member named corpus.tar holding the tar bytes, headers included.
  std::vector<Member> members = whole ? std::vector<Member>{{"corpus.tar", tar}} : tarMembers(tar);
  // Reordering happens before packing, so members[i] still lines up with packed[i] in the header
  // sum and the unpack loop below.
  if (settings.solid) {
    std::vector<std::string> names;
    for (const Member& m : members) names.push_back(m.name);
    auto sketchOf = [&](size_t i) { return sketchContent(members[i].data.data(), members[i].data.size()); };
    std::vector<Member> ordered;
    std::vector<size_t> order = Compressor::solidOrder(names, sketchOf);
    for (size_t i : order) ordered.push_back(std::move(members[i]));
    members.swap(ordered);
  }
  size_t original = 0;
  for (const Member& m : members) original += m.data.size();

  std::vector<PackedFile> packed;
  double packTime = 1e30, packCpu = 1e30;
  // Each run builds a fresh Compressor, so no run inherits the state of the last; wall and CPU
  // minimums are taken separately, and packed keeps the last run's files.
  for (int run = 0; run < runs; run++) {
    std::vector<PackedFile> result;
    double t0 = now(), c0 = cpuNow();
    Compressor compressor(settings);
    for (const Member& m : members) result.push_back(compressor.packFile(m.name, m.data));
    packTime = std::min(packTime, now() - t0);
    packCpu = std::min(packCpu, cpuNow() - c0);
    packed.swap(result);
  }
  size_t packedBytes = 0, headerBytes = 0, ppmdFiles = 0, filtered = 0;
  for (size_t i = 0; i < packed.size(); i++) {
    packedBytes += packed[i].data.size();
    // Estimated header per file: 32 bytes, the name, and 4 more, for example 43 bytes for a
    // 7-character name.
    headerBytes += 32 + members[i].name.size() + 4;
    ppmdFiles += packed[i].ppmd ? 1 : 0;
    // A file counts as filtered when its first filter byte is non-zero.
    filtered += packed[i].filter[0] != 0 ? 1 : 0;
  }

  // Unpack everything with one decoder, as the installer does, and check.
  std::vector<uint8_t> out(std::max<size_t>(1, original) + 0x40000);
  double unpackTime = 1e30, unpackCpu = 1e30;
  bool ok = true;
  // Unpacking runs at least twice even with --runs 1; each run gets a new decoder, and files land
  // one after another in out at their running offset.
  for (int run = 0; run < std::max(runs, 2); run++) {
    MemoryIO io;
    std::unique_ptr<LzDecoder> decoder(new LzDecoder(&io));
    size_t at = 0;
    double t0 = now(), c0 = cpuNow();
    for (size_t i = 0; i < packed.size(); i++) {
      const PackedFile& file = packed[i];
      size_t size = members[i].data.size();
      // Stored files are copied directly, taking size bytes of their data as the contents.
      if (file.method == kPackMethodStored) {
        std::memcpy(out.data() + at, file.data.data(), size);
      } else {
        // The capacity given is the rest of out, including the 0x40000 spare bytes beyond the
        // total original size.
        io.start(&file.data, out.data() + at, out.size() - at);
        decoder->destSize = size;
        // The packed file's solid flag is passed on, and every file of a run goes through the same
        // decoder object.
        decoder->unpackFile(file.unpackVersion, (file.flags & kPackFileSolid) != 0);
        if (io.written != size) ok = false;
      }
      at += size;
    }
    unpackTime = std::min(unpackTime, now() - t0);
    unpackCpu = std::min(unpackCpu, cpuNow() - c0);
    at = 0;
    // Checking lies outside the timed region; empty members are skipped, and a mismatch in any run
    // clears ok.
    for (const Member& m : members) {
      if (!m.data.empty() && std::memcmp(out.data() + at, m.data.data(), m.data.size()) != 0) ok = false;
      at += m.data.size();
    }
  }
  std::printf("files %zu\noriginal %zu\npacked %zu\nheaders %zu\npack_seconds %.4f\nunpack_seconds %.4f\n"
              "pack_cpu %.4f\nunpack_cpu %.4f\nppmd_files %zu\nfiltered_files %zu\nok %d\n",
              members.size(), original, packedBytes, headerBytes, packTime, unpackTime, packCpu, unpackCpu, ppmdFiles,
              filtered, ok ? 1 : 0);
  return ok ? 0 : 1;
}
