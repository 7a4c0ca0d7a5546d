#include "pack/pack_stream.h"

#include <algorithm>
#include <stdexcept>

#include "pack/filter_record_writer.h"
#include "pack/lz_block_splitter.h"
#include "pack/filter_transforms.h"
#include "pack/standard_filter_code.h"
#include "pack/x64_operand_filter.h"
#include "unpack/ppm_escape_codes.h"
#include "unpack/vm_program.h"

namespace {

// Filter regions: the decoder's native filters take x86 regions below
// 0x3C000 bytes and delta regions below 0x1E000.
const uint32_t kX86Region = 0x30000;
const uint32_t kDeltaRegion = 0x18000;
// x86 call offsets are exact only for file offsets below 2^24.
const uint64_t kX86Reach = 0x1000000;

// The decoder's escape value is not known at a segment's start.
const int kUnknownEscape = -1;

}  // namespace

PackStream::PackStream(MatchFinderKind finder, const LzParseSettings& parse)
    : finder_(finder, parse.chainReach),
      parser_(&finder_, parse),
      shortestTables_(parse.optimal) {}

PackStream::~PackStream() {}

void PackStream::resetStream() {
  finder_.reset();
  distances_ = LzDistanceState();
  prices_ = LzPrices();
  decoderHasTables_ = false;
  currentTables_ = LzTableLengths();
  filterKinds_.clear();
  ppmLive_ = false;
  ppmEscape_ = 2;
}

std::vector<uint8_t> PackStream::packFile(const std::vector<uint8_t>& data, bool solid, const FilePlan& plan) {
  beginFile(solid, plan);
  // PPMd takes the file as one block; LZ splits it itself.
  packPiece(data.data(), data.size(), true);
  return endFile();
}

void PackStream::beginFile(bool solid, const FilePlan& plan) {
  if (!solid) resetStream();
  encoder_.beginFile(solid);
  // The decoder keeps its distances across solid files and resets them
  // with the stream.
  for (int i = 0; i < 4; i++) distances_.recent[i] = encoder_.recentDistances()[i];
  distances_.lastLength = encoder_.lastLength();
  plan_ = plan;
  fileOffset_ = 0;
  lzOpen_ = false;
  fileEnded_ = false;
}

void PackStream::beginSegment(const uint8_t* window, size_t windowSize, const std::vector<int>& filterKinds) {
  resetStream();
  encoder_.beginUnknownState();
  filterKinds_ = filterKinds;
  ppmEscape_ = kUnknownEscape;
  // Entered cheaply, as the bytes of a PPMd file are: on 60 Wine DLLs at
  // level 5 the parser's full search here packs 0.1% smaller for a tenth
  // more time.
  const uint32_t at = finder_.append(window, windowSize);
  const uint32_t end = at + uint32_t(windowSize);
  for (uint32_t p = at; p < end; p++) finder_.enter(p, end);
}

void PackStream::continueFile(const FilePlan& plan, uint64_t fileOffset) {
  beginFile(true, plan);
  fileOffset_ = fileOffset;
}

std::vector<uint8_t> PackStream::cutFile() {
  // An LZ block ends asking for a table set, at a byte boundary; a PPMd
  // piece that is not its file's last already ends that way.
  if (!fileEnded_ && lzOpen_) encoder_.endBlockBeforePpm();
  decoderHasTables_ = false;
  fileEnded_ = true;
  return encoder_.finishFile();
}

void PackStream::packPiece(const uint8_t* data, size_t size, bool last) { packAnyPiece(data, size, nullptr, last); }

void PackStream::packFilteredPiece(const uint8_t* filtered, size_t size, const std::vector<FilterRegion>& regions,
                                   bool last) {
  if (size > kPackPieceBytes) throw std::logic_error("a filtered piece larger than a piece");
  packAnyPiece(filtered, size, &regions, last);
}

void PackStream::packAnyPiece(const uint8_t* data, size_t size, const std::vector<FilterRegion>* regions, bool last) {
  if (fileEnded_) throw std::logic_error("a piece after the last one");
  if (size == 0 && !last) return;
  if (plan_.ppmd && !lzOpen_) {
    std::vector<uint8_t> filtered = filterPiece(data, size, regions);
    std::vector<int> kindsBefore = filterKinds_;
    if (packPpmd(filtered, plan_, last)) {
      // Enter the bytes for later matches; PPMd has no history of its own
      // for the LZ files of the stream.
      for (size_t offset = 0; offset < filtered.size(); offset += kPackPieceBytes) {
        size_t n = std::min(kPackPieceBytes, filtered.size() - offset);
        uint32_t at = finder_.append(filtered.data() + offset, n);
        for (uint32_t p = at; p < at + n; p++) finder_.enter(p, at + uint32_t(n));
      }
      fileOffset_ += size;
      fileEnded_ = last;
      return;
    }
    // The rest of the file goes with LZ.
    filterKinds_ = kindsBefore;
    plan_.ppmd = false;
  }
  packLzPiece(data, size, regions);
}

std::vector<uint8_t> PackStream::filterPiece(const uint8_t* data, size_t size,
                                             const std::vector<FilterRegion>* regions) {
  nextMark_ = 0;
  marks_.clear();
  if (regions != nullptr) marks_ = *regions;
  else if (plan_.filter != StreamFilter::kNone) return applyStreamFilters(data, size, plan_, fileOffset_, marks_);
  return std::vector<uint8_t>(data, data + size);
}

void PackStream::packLzPiece(const uint8_t* data, size_t size, const std::vector<FilterRegion>* regions) {
  size_t offset = 0;
  do {
    // A filtered piece is never longer than one finder piece.
    size_t n = std::min(kPackPieceBytes, size - offset);
    std::vector<uint8_t> piece = filterPiece(data + offset, n, regions);
    uint32_t at = finder_.append(piece.data(), piece.size());
    for (FilterMark& mark : marks_) mark.position += at;
    packLz(at, at + uint32_t(piece.size()), fileOffset_ == 0);
    lzOpen_ = true;
    fileOffset_ += n;
    offset += n;
  } while (offset < size);
}

std::vector<uint8_t> PackStream::endFile(bool newTablesNext) {
  if (!fileEnded_) {
    // LZ data ends here; so does a file whose last PPMd block asked for
    // tables (it was cut short) and an empty one.
    if (!lzOpen_) {
      marks_.clear();
      nextMark_ = 0;
      uint32_t at = finder_.size();
      packLz(at, at, fileOffset_ == 0);
    }
    encoder_.endFile(newTablesNext);
    decoderHasTables_ = !newTablesNext;
  }
  fileEnded_ = true;
  return encoder_.finishFile();
}

std::vector<uint8_t> applyStreamFilters(const uint8_t* data, size_t size, const FilePlan& plan, uint64_t fileOffset,
                                        std::vector<FilterRegion>& regions) {
  // Regions are relative to the piece; the packer moves them to history
  // positions.
  std::vector<uint8_t> out(data, data + size);
  if (plan.filter == StreamFilter::kX86 || plan.filter == StreamFilter::kX86Jumps) {
    bool jumps = plan.filter == StreamFilter::kX86Jumps;
    std::vector<FileRange> code = plan.codeRanges;
    if (code.empty()) code.push_back({0, ~uint64_t(0) >> 1});
    for (const FileRange& range : code) {
      // The range's part in this piece, in regions counted from the range's start.
      uint64_t rangeEnd = std::min(range.offset + range.length, fileOffset + out.size());
      uint64_t from = range.offset;
      if (from < fileOffset) from += (fileOffset - from) / kX86Region * kX86Region;
      for (; from < rangeEnd; from += kX86Region) {
        uint64_t regionStart = std::max(from, fileOffset);
        uint64_t regionEnd = std::min(from + kX86Region, rangeEnd);
        if (regionEnd > kX86Reach) break;
        if (regionEnd <= regionStart + 4) continue;
        uint32_t at = uint32_t(regionStart - fileOffset), length = uint32_t(regionEnd - regionStart);
        std::vector<uint8_t> region(out.begin() + at, out.begin() + at + length);
        // The unpacker runs the call filter first and the operand filter on
        // its output, so the packer applies them the other way round.
        bool operands = false;
        if (plan.x64Operands) {
          std::vector<uint8_t> original = region;
          x64OperandEncode(region, uint32_t(regionStart));
          uint64_t work;
          operands = x64OperandFilterFits(region, original, uint32_t(regionStart), work);
          if (!operands) region.swap(original);
        }
        x86Encode(region, uint32_t(regionStart), jumps);
        std::copy(region.begin(), region.end(), out.begin() + at);
        regions.push_back({at, length, jumps ? kStandardX86CallJump : kStandardX86Call, 0});
        if (operands) regions.push_back({at, length, kX64OperandFilter, 0});
      }
    }
  } else if (plan.filter == StreamFilter::kDelta) {
    uint32_t channels = uint32_t(std::max(1, std::min(plan.deltaChannels, 32)));
    for (uint32_t at = 0; at < out.size(); at += kDeltaRegion) {
      uint32_t length = std::min<uint32_t>(kDeltaRegion, uint32_t(out.size() - at));
      if (length < channels * 2) break;
      std::vector<uint8_t> region(out.begin() + at, out.begin() + at + length);
      std::vector<uint8_t> coded = deltaEncode(region, channels);
      std::copy(coded.begin(), coded.end(), out.begin() + at);
      regions.push_back({at, length, kStandardDelta, channels});
    }
  }
  return out;
}

std::vector<uint8_t> PackStream::recordFor(const FilterMark& mark, uint32_t offset, uint8_t& flags) {
  FilterRecordSpec spec;
  auto known = std::find(filterKinds_.begin(), filterKinds_.end(), mark.kind);
  if (known == filterKinds_.end()) {
    spec.number = int(filterKinds_.size());
    spec.code = mark.kind == kX64OperandFilter ? x64OperandFilterCode() : standardFilterCode(mark.kind);
    filterKinds_.push_back(mark.kind);
  } else {
    spec.number = int(known - filterKinds_.begin());
  }
  spec.blockStart = offset;
  spec.giveLength = true;
  spec.blockLength = mark.length;
  if (mark.kind == kStandardDelta) {
    spec.registerMask = 1;
    spec.registers[0] = mark.channels;
  }
  EncodedFilterRecord record = encodeFilterRecord(spec);
  flags = record.flags;
  return record.bytes;
}

void PackStream::packLz(uint32_t start, uint32_t end, bool fileStart) {
  std::vector<LzSegment> segments;
  parser_.parse(start, end, distances_, prices_, segments);
  if (segments.empty()) {
    LzSegment empty;
    empty.start = empty.end = start;
    segments.push_back(empty);
  }
  writeLzBlocks(segments, fileStart);
}

void PackStream::writeLzBlocks(std::vector<LzSegment>& segments, bool fileStart) {
  const uint8_t* data = finder_.data();
  // The fast levels make blocks of whole segments: the search for cuts
  // would cost them a noticeable share of their time.
  std::vector<LzSegment> blocks = shortestTables_ ? splitIntoBlocks(segments, data) : segments;
  // Filter records count as symbol 257 of the block they are sent in.
  for (const FilterMark& mark : marks_) {
    for (LzSegment& block : blocks) {
      if (mark.position >= block.start && (mark.position < block.end || block.end == block.start)) {
        block.stats.addFilterRecord(8);
        break;
      }
    }
  }

  // Neighbours that one table set codes more cheaply than two are merged.
  // The running block's tables are those fitted in the step before.
  std::vector<LzSegment> merged;
  merged.push_back(std::move(blocks[0]));
  LzTableLengths a = blocks.size() > 1 ? fitTables(merged.back().stats) : LzTableLengths();
  for (size_t i = 1; i < blocks.size(); i++) {
    LzSegment& running = merged.back();
    LzSymbolStats both = running.stats;
    both.merge(blocks[i].stats);
    LzTableLengths b = fitTables(blocks[i].stats), m = fitTables(both);
    uint64_t apart = symbolBits(running.stats, a) + symbolBits(blocks[i].stats, b) +
                     tableSetBits(b, a.lengths, shortestTables_);
    if (symbolBits(both, m) <= apart) {
      running.stats = both;
      running.tokens.insert(running.tokens.end(), blocks[i].tokens.begin(), blocks[i].tokens.end());
      running.end = blocks[i].end;
      a = std::move(m);
    } else {
      merged.push_back(std::move(blocks[i]));
      a = std::move(b);
    }
  }

  LzTableOptions tableOptions;
  if (shortestTables_) tableOptions.shortest = true;
  else tableOptions.delta = true;
  for (size_t b = 0; b < merged.size(); b++) {
    const LzSymbolStats& stats = merged[b].stats;
    LzTableLengths tables =
        decoderHasTables_ && shortestTables_ ? fitTablesAfter(stats, currentTables_.lengths, true) : fitTables(stats);
    if (b == 0 && !decoderHasTables_) {
      encoder_.tableSet(tables, tableOptions);
      currentTables_ = tables;
      decoderHasTables_ = true;
    } else if (fileStart && b == 0 && tablesCover(stats, currentTables_) &&
               symbolBits(stats, currentTables_) <=
                   symbolBits(stats, tables) + tableSetBits(tables, currentTables_.lengths, shortestTables_) + 16) {
      // The tables of the file before serve this one too.
    } else {
      encoder_.endBlockNewTables(tables, tableOptions);
      currentTables_ = tables;
    }
    uint32_t pos = merged[b].start;
    for (const LzToken& token : merged[b].tokens) {
      while (nextMark_ < marks_.size() && marks_[nextMark_].position < pos + token.length) {
        uint8_t flags;
        std::vector<uint8_t> record = recordFor(marks_[nextMark_], marks_[nextMark_].position - pos, flags);
        encoder_.filterRecord(flags, record);
        nextMark_++;
      }
      emitToken(encoder_, token, data[pos]);
      pos += token.length;
    }
  }
}

bool PackStream::packPpmd(const std::vector<uint8_t>& data, const FilePlan& plan, bool last) {
  size_t counts[256] = {};
  for (uint8_t b : data) counts[b]++;
  int escape = ppmEscape_ == kUnknownEscape ? 2 : ppmEscape_;
  for (int c = 0; c < 256; c++)
    if (counts[c] < counts[escape]) escape = c;
  int newEscape = escape != ppmEscape_ ? escape : -1;

  ppmBytes_.clear();
  if (!ppm_) ppm_.reset(new PpmEncoder(&ppmBytes_));
  int order = plan.ppmdOrder, memory = std::max(1, std::min(plan.ppmdMemoryMB, 256));
  bool started = ppmLive_ && order == ppmOrder_ && memory == ppmMemory_ ? ppm_->continueBlock(newEscape)
                                                                        : ppm_->startBlock(order, memory - 1, newEscape);
  if (!started) return false;
  ppmLive_ = true;
  ppmOrder_ = order;
  ppmMemory_ = memory;

  for (size_t i = 0; i < data.size(); i++) {
    while (nextMark_ < marks_.size() && marks_[nextMark_].position <= i) {
      uint8_t flags;
      std::vector<uint8_t> record = recordFor(marks_[nextMark_], uint32_t(i - marks_[nextMark_].position), flags);
      EncodedFilterRecord encoded{flags, record};
      ppm_->encodeSymbol(escape);
      ppm_->encodeSymbol(kPpmEscapeFilter);
      for (uint8_t b : frameFilterRecord(encoded)) ppm_->encodeSymbol(b);
      nextMark_++;
    }
    int c = data[i];
    ppm_->encodeSymbol(c);
    if (c == escape) ppm_->encodeSymbol(kPpmEscapeLiteral);
  }
  ppm_->encodeSymbol(escape);
  ppm_->encodeSymbol(last ? kPpmEscapeEndOfFile : kPpmEscapeNewTables);
  ppm_->finishBlock();
  if (!ppm_->ok()) {
    // The decoder would reject this stretch; its model never saw it, so the
    // next PPMd file starts a fresh one.
    ppmLive_ = false;
    return false;
  }
  if (decoderHasTables_) {
    encoder_.endBlockBeforePpm();
    decoderHasTables_ = false;
  }
  ppmEscape_ = escape;
  encoder_.appendBlock(ppmBytes_);
  return true;
}
