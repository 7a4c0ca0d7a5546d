// The packer's compression: takes the files of one archive in archive order
// and returns, for each, the packed bytes and what its file header needs to
// say about them (method byte, unpack version, solid flag, dictionary bits).
//
//   Compressor compressor(settings);
//   for each file:  PackedFile packed = compressor.packFile(name, data);
//                   entry.method = packed.method; entry.unpackVersion = ...;
//                   entry.flags |= packed.flags; entry.packedData = packed.data;
//   main header:    flags |= compressor.mainFlags();
//
// Folders do not go through the compressor. Empty files are stored and stay
// outside a solid stream. In a solid archive the files must be written in
// the order they were packed, all of them (the decoder passes through every
// file of the stream); `solidOrder` suggests an order that puts similar files
// next to each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pack/pack_stream.h"
#include "pack/solid_order.h"

enum class PackMethod { kAuto, kLz, kPpmd };
enum class PackFilters { kAuto, kNone, kX86, kDelta };

struct CompressionSettings {
  // 0 stores, 1 fastest .. 5 best (optimal parsing, slow).
  int level = 3;
  // Auto picks PPMd for text-like files at levels 4 and 5 (LZ where such a
  // file is made of long repeats and LZ packs it smaller) and LZ for the
  // others (and for everything at levels 1 to 3, which aim at speed).
  PackMethod method = PackMethod::kAuto;
  // Auto applies the x86 call filter to executables and DLLs (by content)
  // and a delta filter where it makes the data markedly more regular.
  PackFilters filters = PackFilters::kAuto;
  bool solid = false;
  // PPMd model order (2..16, then 19, 22, .. 64) and memory in MB (1..256);
  // 0 chooses by level (up to order 16 and 128 MB at level 5). The
  // installer needs that much memory to unpack.
  int ppmdOrder = 0;
  int ppmdMemoryMB = 0;
  // Level 5 finds matches on a second thread while it prices them; the
  // packed bytes are the same either way.
  bool secondThread = false;
};

// File header values of a packed file.
const uint8_t kPackUnpackVersion = 29;
const uint8_t kPackMethodStored = 0x30;
const uint16_t kPackFileSolid = 0x0010;
const uint16_t kPackMainSolid = 0x0008;

struct PackedFile {
  std::vector<uint8_t> data;  // the packed data area (before any encryption)
  uint8_t unpackVersion = kPackUnpackVersion;
  uint8_t method = kPackMethodStored;  // 0x30 stored, 0x31..0x35 by level
  uint16_t flags = 0;                  // kPackFileSolid and the dictionary bits
  // What was chosen, for messages and statistics.
  bool ppmd = false;
  const char* filter = "";  // "", "x86", "x86+jumps" or "delta"
};


class Compressor {
 public:
  explicit Compressor(const CompressionSettings& settings);
  ~Compressor();
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // Packs the next file of the archive. `name` (the archive path) only
  // helps choosing the method and filters; the content decides first.
  PackedFile packFile(const std::string& name, const std::vector<uint8_t>& data);

  // The parts of packing that a stream packed in segments takes apart
  // (segmented_stream.h): the plan of a file, chosen from its first piece
  // (method and filters); the header values of a file packed with it;
  // and a stream packer of this level (`findAhead`: level 5 finds matches
  // on a second thread).
  FilePlan planFile(const uint8_t* sample, size_t sampleSize) { return planFor(sample, sampleSize); }
  PackedFile headerFor(const FilePlan& plan, bool solid) const;
  std::unique_ptr<PackStream> makeStream(bool findAhead) const;
  // About the memory one such stream packer takes at most: match finder
  // tables, its history (a window and a segment) and, where files may be
  // packed with PPMd, the model.
  size_t streamMemoryBytes() const;

  // Main header flags the archive needs (kPackMainSolid for solid ones).
  uint16_t mainFlags() const;
  const CompressionSettings& settings() const { return settings_; }

  // A suggested order for the files of a solid archive: indices into
  // `names`, grouped by extension, then by name, so that files of one kind
  // share the stream (and the method) one after another.
  static std::vector<size_t> solidOrder(const std::vector<std::string>& names);
  // The same, with like files of one extension one after another (see
  // solid_order.h). `sketchOf` gives the sketch of the file at an index
  // of `names`; it is asked only for the files of groups that get
  // chained (more than two, at most kMaxChainedFiles).
  static std::vector<size_t> solidOrder(const std::vector<std::string>& names,
                                        const std::function<ContentSketch(size_t)>& sketchOf);

 private:
  // Whether LZ packs this text file (made of long repeats) smaller than the
  // PPMd of `ppmdPlan`, both tried on the file alone.
  bool lzPacksRepeatsSmaller(const uint8_t* data, size_t size, const FilePlan& ppmdPlan);
  FilePlan planFor(const uint8_t* data, size_t size);
  void describe(const FilePlan& plan, bool solid, PackedFile& result) const;

  PackStream& stream();

  CompressionSettings settings_;
  std::unique_ptr<PackStream> stream_;
  std::unique_ptr<PackStream> probe_;  // the trials, made on first use
  bool streamStarted_ = false;
};
