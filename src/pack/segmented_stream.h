// A packed stream (the files of a solid archive, or one large file) cut into
// segments that are packed on worker threads and joined in order. The cuts
// fall every `segmentBytes` of the stream's input, and a segment packs to
// the same bytes on any thread, so the archive is the same byte for byte
// whatever the number of threads (one thread packs the same segments one
// after another).
//
// A segment sees the window of bytes before it for its matches, but nothing
// else of the decoder's state at its start, so it fixes that state itself:
// it starts with a whole table set (or a PPMd block that starts a new model
// and names its escape), uses recent distances only once its own matches
// have set them, and is told the decoder's filter list, which follows from
// the data before it. The segment before ends at a byte boundary with an
// end of block that asks for a table set (inside a file) or with an end of
// file that asks for one, so the packed pieces join as bytes.
//
//   SegmentedStream stream(compressor, threads, expectedBytes, output);
//   for each file (not empty):
//     stream.beginFile(firstPiece, n);  stream.add(bytes, n) ..;  stream.endFile();
//   stream.finish();
//
// `output` receives each file's packed data area in runs, on the calling
// thread, in stream order (files numbered from 0 in the order of
// beginFile); it returns false to stop the packing, after which every call
// returns false. A fault of the packer throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pack/compressor.h"
#include "pack/ordered_job_queue.h"
#include "pack/pack_stream.h"

// Input bytes per segment: several MiB, so the new table set, the distances
// learnt again and the PPMd model started again at each cut cost little.
const size_t kStreamSegmentBytes = size_t(8) << 20;
// The workers' stream packers and segments stay within this, whatever the
// number of threads: as many workers as fit (at least one).
const size_t kStreamWorkersMemory = size_t(512) << 20;

class SegmentedStream {
 public:
  using Output = std::function<bool(size_t file, const std::vector<uint8_t>& bytes, bool fileEnds)>;

  // `expectedBytes` (the stream's size, if known) only decides how many
  // workers are worth starting; the packed bytes do not depend on it.
  SegmentedStream(Compressor& compressor, int threads, uint64_t expectedBytes, Output output,
                  size_t segmentBytes = kStreamSegmentBytes);
  ~SegmentedStream();  // waits for the segments being packed, drops the rest
  SegmentedStream(const SegmentedStream&) = delete;
  SegmentedStream& operator=(const SegmentedStream&) = delete;

  // Starts the next file; `sample` (its first piece, also given to add)
  // chooses method and filters. Returns its header values (without data).
  PackedFile beginFile(const uint8_t* sample, size_t sampleSize);
  bool add(const uint8_t* data, size_t size);
  bool endFile();
  // Packs and delivers the rest.
  bool finish();

 private:
  // The bytes of one file in one segment.
  struct Portion {
    size_t file = 0;
    FilePlan plan;
    bool solid = false;  // the file continues a solid stream
    uint64_t fileOffset = 0;
    bool fileEnds = false;
    std::vector<uint8_t> bytes;  // filtered on submit
    std::vector<FilterRegion> regions;  // ... and the filter regions in them
    std::vector<uint8_t> packed;  // the result
  };
  struct Segment {
    std::vector<uint8_t> window;  // the stream's last bytes before it, as the window holds them
    std::vector<int> filterKinds;  // the decoder's filter list at its start
    std::vector<int> filterKindsAfter;  // ... and at its end, as predicted
    std::vector<Portion> portions;
  };

  void packSegment(PackStream& stream, Segment& segment);
  // Hands the segment being filled to the workers (or packs it here).
  bool submit();
  // Delivers finished segments in order, waiting while more than
  // `inFlight` are queued.
  bool deliver(size_t inFlight);
  bool deliverOne(const Segment& segment);

  Compressor& compressor_;
  const size_t segmentBytes_;
  Output output_;
  bool stopped_ = false;

  // The file being added.
  size_t files_ = 0;
  bool inFile_ = false;
  FilePlan plan_;
  bool solid_ = false;
  uint64_t fileOffset_ = 0;

  // The segment being filled, the stream's window before it and the
  // decoder's filter list at its end.
  std::unique_ptr<Segment> filling_;
  size_t fillingBytes_ = 0;
  std::vector<uint8_t> window_;  // its last kWindowSize bytes are the window
  std::vector<int> filterKinds_;

  // Packing on this thread (one worker): the stream packer.
  std::unique_ptr<PackStream> inline_;
  size_t maxInFlight_ = 0;
  // Submitted, not delivered; last, so its workers stop before the rest goes.
  OrderedJobQueue<Segment> segments_;
};
