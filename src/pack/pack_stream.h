// One packed stream of the 2.9 method: the files of a solid archive one
// after another, or a single file. It keeps what the decoder will keep
// between files (window, distances, tables, block kind, filters, PPMd model)
// so that each file's packed bytes continue exactly where the decoder stands.
//
// The decoder reads a block header at a file start only when it holds no
// table set; LZ files therefore end keeping their tables, and a file that
// wants other tables (or PPMd) starts with an end-of-block symbol instead.
// A PPMd block is always entered that way or through a header, which leaves
// the decoder without tables, so the file after it reads a header again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pack/lz_block_coder.h"
#include "pack/lz_encoder.h"
#include "pack/lz_parser.h"
#include "pack/content_probe.h"
#include "pack/match_finder.h"
#include "pack/ppmd_encoder.h"

enum class StreamFilter { kNone, kX86, kX86Jumps, kDelta };

// The match finder takes a file in pieces of this size, each holding whole
// filter regions; a file read from disk in pieces of this size packs as it
// would whole (PPMd data aside: each piece is a block of its own).
const size_t kPackPieceBytes = 0xC00000;

// How one file is packed.
struct FilePlan {
  bool ppmd = false;
  int ppmdOrder = 6;
  int ppmdMemoryMB = 16;  // the arena: (MaxMB + 1) MiB with MaxMB = this - 1
  StreamFilter filter = StreamFilter::kNone;
  int deltaChannels = 1;
  // The x86 filters: the file ranges of a program's code, or empty for the
  // whole file.
  std::vector<FileRange> codeRanges;
  // The x86 filters on x64 code: the operand filter (x64_operand_filter.h)
  // follows the call filter on each region where it fits.
  bool x64Operands = false;
};

// A filter region of a piece of data: where it starts (relative to the
// piece), its length and the standard filter.
struct FilterRegion {
  uint32_t position;
  uint32_t length;
  int kind;           // VmStandardKind
  uint32_t channels;  // delta only
};

// The piece as the decoder's window holds it, the filters of `plan` applied,
// with its filter regions; `fileOffset` is where the piece lies in its file.
std::vector<uint8_t> applyStreamFilters(const uint8_t* data, size_t size, const FilePlan& plan, uint64_t fileOffset,
                                        std::vector<FilterRegion>& regions);

class PackStream {
 public:
  PackStream(MatchFinderKind finder, const LzParseSettings& parse);
  ~PackStream();

  // Packs one file. The first file of a stream, and every file when
  // `solid` is false, starts the decoder afresh.
  std::vector<uint8_t> packFile(const std::vector<uint8_t>& data, bool solid, const FilePlan& plan);

  // The same for a file given in pieces, which memory need not hold whole:
  //   beginFile(solid, plan); packPiece(..) for each piece, the last with
  //   `last` set; endFile() returns the packed bytes.
  // A PPMd file ends each piece's block with a switch to new tables and
  // continues the model in the next, so that a piece the range coder
  // cannot code is packed with LZ instead, and so is the rest of the file.
  void beginFile(bool solid, const FilePlan& plan);
  void packPiece(const uint8_t* data, size_t size, bool last);
  // The same for a piece of at most kPackPieceBytes whose stream filters
  // were applied already: `filtered` and `regions` as applyStreamFilters
  // gives them for the file's plan at the piece's offset.
  void packFilteredPiece(const uint8_t* filtered, size_t size, const std::vector<FilterRegion>& regions, bool last);
  // `newTablesNext` makes the decoder read a table set at the next file's
  // start, which a stream packed in segments needs at each segment's end.
  std::vector<uint8_t> endFile(bool newTablesNext = false);

  // A segment of a longer stream packed on its own: the decoder's window
  // holds `window` (the last bytes of the stream before the segment, as the
  // window holds them) and its filter list is `filterKinds`; nothing else of
  // its state is known here. The segment's first bytes then follow with
  // beginFile(true, ..) at a file's start or continueFile in the middle of
  // one.
  void beginSegment(const uint8_t* window, size_t windowSize, const std::vector<int>& filterKinds);
  void continueFile(const FilePlan& plan, uint64_t fileOffset);
  // Ends a segment inside a file: the packed bytes of the file so far, which
  // end at a byte boundary where the decoder reads a new table set.
  std::vector<uint8_t> cutFile();
  // The decoder's filter list after what was packed, by filter number.
  const std::vector<int>& filterKinds() const { return filterKinds_; }

 private:
  // A filter region; `position` is a history position in LZ files.
  using FilterMark = FilterRegion;

  void resetStream();
  // A piece as the decoder's window holds it, with its filter regions in
  // marks_ (positions relative to the piece): filtered here for the file's
  // plan at fileOffset_, or, given `regions`, filtered already.
  std::vector<uint8_t> filterPiece(const uint8_t* data, size_t size, const std::vector<FilterRegion>* regions);
  // A piece, its filters applied here or, with `regions`, already.
  void packAnyPiece(const uint8_t* data, size_t size, const std::vector<FilterRegion>* regions, bool last);
  // LZ tokens for the next piece, in finder-sized parts.
  void packLzPiece(const uint8_t* data, size_t size, const std::vector<FilterRegion>* regions);
  void packLz(uint32_t start, uint32_t end, bool fileStart);
  void writeLzBlocks(std::vector<LzSegment>& segments, bool fileStart);
  // False (nothing written) when the range coder cannot code the data.
  // The block ends the file when `last`, else it asks for new tables.
  bool packPpmd(const std::vector<uint8_t>& data, const FilePlan& plan, bool last);
  // The record of a filter region for the decoder, `offset` bytes after
  // the position where it is read.
  std::vector<uint8_t> recordFor(const FilterMark& mark, uint32_t offset, uint8_t& flags);

  // The file being packed.
  FilePlan plan_;
  uint64_t fileOffset_ = 0;  // bytes of it packed so far
  bool lzOpen_ = false;      // its LZ data has begun (and needs its end)
  bool fileEnded_ = false;   // a PPMd block ended it

  MatchFinder finder_;
  LzParser parser_;
  LzEncoder encoder_;
  LzDistanceState distances_;
  LzPrices prices_;
  // The search for the shortest table sets costs the fast levels about a
  // third of their time on many small files; the optimal parser's levels
  // take it.
  bool shortestTables_;
  bool decoderHasTables_ = false;
  LzTableLengths currentTables_;

  std::vector<int> filterKinds_;  // the decoder's filter list, by number
  std::vector<FilterMark> marks_;
  size_t nextMark_ = 0;

  std::vector<uint8_t> ppmBytes_;
  std::unique_ptr<PpmEncoder> ppm_;
  bool ppmLive_ = false;  // the decoder has the same model
  int ppmOrder_ = 0, ppmMemory_ = 0;
  int ppmEscape_ = 2;  // -1 when not known (a segment's start)
};
