#include "pack/segmented_stream.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "unpack/lz_codes.h"

SegmentedStream::SegmentedStream(Compressor& compressor, int threads, uint64_t expectedBytes, Output output,
                                 size_t segmentBytes)
    : compressor_(compressor), segmentBytes_(segmentBytes), output_(std::move(output)) {
  // A portion of a file is packed as one piece, its filter regions counted
  // from its start; the window the next segment sees is filtered the same way.
  if (segmentBytes_ == 0 || segmentBytes_ > kPackPieceBytes) throw std::logic_error("segment size out of range");
  const uint64_t segments = std::max<uint64_t>(1, (expectedBytes + segmentBytes_ - 1) / segmentBytes_);
  // Each worker holds a stream packer and about two segments with their
  // windows (the one it packs, one waiting or being delivered).
  const size_t perWorker = compressor_.streamMemoryBytes() + 2 * (segmentBytes_ + kWindowSize);
  const uint64_t fit = std::max<uint64_t>(1, kStreamWorkersMemory / perWorker);
  const int workers = int(std::min<uint64_t>(std::min<uint64_t>(uint64_t(std::max(1, threads)), segments), fit));
  if (workers <= 1) {
    // One segment at a time: level 5 may still find matches on a second
    // thread.
    inline_ = compressor_.makeStream(threads > 1);
    maxInFlight_ = 0;
    return;
  }
  const bool findAhead = threads >= 2 * workers;
  maxInFlight_ = size_t(workers) + 1;
  for (int i = 0; i < workers; i++) {
    std::shared_ptr<PackStream> stream(compressor_.makeStream(findAhead).release());
    segments_.addWorker([this, stream](Segment& segment) { packSegment(*stream, segment); });
  }
}

SegmentedStream::~SegmentedStream() { segments_.stop(); }

PackedFile SegmentedStream::beginFile(const uint8_t* sample, size_t sampleSize) {
  if (inFile_) throw std::logic_error("a file begins before the last one ended");
  plan_ = compressor_.planFile(sample, sampleSize);
  solid_ = compressor_.settings().solid && files_ > 0;
  if (!solid_) {
    // The decoder starts afresh: nothing before this file is in its window
    // or filter list, and the file starts a segment.
    if (filling_ && !stopped_) submit();
    window_.clear();
    filterKinds_.clear();
  }
  files_++;
  inFile_ = true;
  fileOffset_ = 0;
  return compressor_.headerFor(plan_, solid_);
}

bool SegmentedStream::add(const uint8_t* data, size_t size) {
  if (!inFile_) throw std::logic_error("bytes outside a file");
  while (size > 0 && !stopped_) {
    if (filling_ && fillingBytes_ == segmentBytes_ && !submit()) return false;
    if (!filling_) {
      filling_.reset(new Segment);
      const size_t keep = std::min(window_.size(), size_t(kWindowSize));
      filling_->window.assign(window_.end() - keep, window_.end());
      filling_->filterKinds = filterKinds_;
      fillingBytes_ = 0;
    }
    std::vector<Portion>& portions = filling_->portions;
    if (portions.empty() || portions.back().file != files_ - 1) {
      Portion portion;
      portion.file = files_ - 1;
      portion.plan = plan_;
      portion.solid = solid_;
      portion.fileOffset = fileOffset_;
      portions.push_back(std::move(portion));
    }
    const size_t take = std::min(size, segmentBytes_ - fillingBytes_);
    portions.back().bytes.insert(portions.back().bytes.end(), data, data + take);
    fillingBytes_ += take;
    fileOffset_ += take;
    data += take;
    size -= take;
  }
  return !stopped_;
}

bool SegmentedStream::endFile() {
  if (!inFile_) throw std::logic_error("no file to end");
  inFile_ = false;
  if (stopped_) return false;
  // Segments go to the workers only when bytes after them arrive, so the
  // file's last bytes are in the one being filled.
  if (fileOffset_ == 0) throw std::logic_error("empty files stay outside the packed stream");
  filling_->portions.back().fileEnds = true;
  return true;
}

bool SegmentedStream::finish() {
  if (stopped_) return false;
  if (inFile_) throw std::logic_error("the stream ends inside a file");
  if (filling_ && !submit()) return false;
  return deliver(0);
}

bool SegmentedStream::submit() {
  Segment& segment = *filling_;
  // The window and filter list the next segment starts with follow from
  // the filtered bytes, which the segment then packs as they are: the
  // filters (the operand filter's check in the filter machine above all)
  // run once.
  for (Portion& portion : segment.portions) {
    if (portion.plan.filter != StreamFilter::kNone) {
      std::vector<uint8_t> filtered = applyStreamFilters(portion.bytes.data(), portion.bytes.size(), portion.plan,
                                                         portion.fileOffset, portion.regions);
      portion.bytes.swap(filtered);
    }
    window_.insert(window_.end(), portion.bytes.begin(), portion.bytes.end());
    for (const FilterRegion& region : portion.regions)
      if (std::find(filterKinds_.begin(), filterKinds_.end(), region.kind) == filterKinds_.end())
        filterKinds_.push_back(region.kind);
  }
  if (window_.size() > 2 * size_t(kWindowSize)) window_.erase(window_.begin(), window_.end() - kWindowSize);
  segment.filterKindsAfter = filterKinds_;

  if (inline_) {
    packSegment(*inline_, segment);
    std::unique_ptr<Segment> done(std::move(filling_));
    return deliverOne(*done);
  }
  segments_.submit(std::move(filling_));
  return deliver(maxInFlight_);
}

bool SegmentedStream::deliver(size_t inFlight) {
  while (std::unique_ptr<Segment> done = segments_.takeDone(inFlight))
    if (!deliverOne(*done)) return false;
  return true;
}

bool SegmentedStream::deliverOne(const Segment& segment) {
  for (const Portion& portion : segment.portions) {
    if (!output_(portion.file, portion.packed, portion.fileEnds)) {
      stopped_ = true;
      return false;
    }
  }
  return true;
}

void SegmentedStream::packSegment(PackStream& stream, Segment& segment) {
  std::vector<Portion>& portions = segment.portions;
  const Portion& first = portions.front();
  // The stream's first file (or a file of a non-solid archive) starts the
  // decoder afresh; anywhere else the segment starts from what the
  // decoder's window holds.
  if (first.fileOffset != 0 || first.solid)
    stream.beginSegment(segment.window.data(), segment.window.size(), segment.filterKinds);
  for (size_t i = 0; i < portions.size(); i++) {
    Portion& portion = portions[i];
    if (portion.fileOffset == 0) stream.beginFile(portion.solid, portion.plan);
    else stream.continueFile(portion.plan, portion.fileOffset);
    stream.packFilteredPiece(portion.bytes.data(), portion.bytes.size(), portion.regions, portion.fileEnds);
    const bool segmentEnds = i + 1 == portions.size();
    portion.packed = portion.fileEnds ? stream.endFile(segmentEnds) : stream.cutFile();
    std::vector<uint8_t>().swap(portion.bytes);
  }
  std::vector<uint8_t>().swap(segment.window);
  if (stream.filterKinds() != segment.filterKindsAfter)
    throw std::logic_error("a segment's filter list differs from the one foreseen");
}
