// LZ decoding: our decoder on streams of the writer's greedy compressor,
// zlib's inflate and libdeflate on raw deflate streams of the same bytes at
// their best levels. All decode memory to memory without checksums.
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "alloc_counter.h"
#include "bench_codecs.h"
#include "bench_report.h"
#include "memory_channel.h"
#include "pack/lz_compressor.h"
#include "unpack/lz_decoder.h"

namespace {

// Raw deflate (windowBits -15, no header or checksum) at level 9 and memLevel 9; one deflate call
// with Z_FINISH suffices because the output holds deflateBound bytes, and total_out trims it.
std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&z, data.size()));
  z.next_in = const_cast<uint8_t*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<uint8_t> libdeflateCompress(const std::vector<uint8_t>& data) {
  // Level 12 is libdeflate's highest; the returned packed size trims the bound-sized buffer.
  libdeflate_compressor* c = libdeflate_alloc_compressor(12);
  std::vector<uint8_t> out(libdeflate_deflate_compress_bound(c, data.size()));
  out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

std::string countText(const AllocationCount& count) {
  char text[128];
  std::snprintf(text, sizeof(text), "%zu allocations, %zu bytes, largest %zu", count.calls, count.bytes,
                count.largest);
  return text;
}

}  // namespace

bool benchLz(const Corpus& corpus, const BenchSettings& settings, int chainDepth) {
  // Keys read as lz.<corpus name>.<measure>, for example lz.text.vok_mbs for a corpus named text.
  const std::string key = "lz." + corpus.name + ".";
  const std::vector<uint8_t>& data = corpus.data;
  std::vector<uint8_t> output(data.size());

  LzCompressorOptions options;
  options.chainDepth = chainDepth;
  LzCompressor compressor(options);
  const std::vector<uint8_t> ours = compressor.packFile(data, false);
  const std::vector<uint8_t> zlibPacked = zlibCompress(data);
  const std::vector<uint8_t> deflatePacked = libdeflateCompress(data);
  report(key + "size", double(data.size()));
  report(key + "vok_packed", double(ours.size()));
  report(key + "zlib_packed", double(zlibPacked.size()));
  report(key + "libdeflate_packed", double(deflatePacked.size()));

  // Ours: one decoder for every run, as the extractor keeps one per archive.
  MemoryIO io;
  // Construction is counted apart from decoding, so the two notes split what the decoder takes
  // once from what a decode takes.
  startCountingAllocations();
  std::unique_ptr<LzDecoder> decoder(new LzDecoder(&io));
  reportNote(key + "alloc_construct", countText(stopCountingAllocations()));
  auto decodeOurs = [&]() {
    // io.start rewinds input and output, so every run decodes the same stream into the same buffer
    // from the beginning.
    io.start(ours.data(), ours.size(), output.data(), output.size());
    decoder->destSize = data.size();
    decoder->unpackFile(29, false);
  };
  startCountingAllocations();
  decodeOurs();
  reportNote(key + "alloc_decode", countText(stopCountingAllocations()));
  // Besides the bytes, the output size seen by MemoryIO must match, so a decoder that writes too
  // much or too little fails too.
  if (io.outputSize != data.size() || std::memcmp(output.data(), data.data(), data.size()) != 0) {
    std::fprintf(stderr, "LZ decoder output differs on %s\n", corpus.name.c_str());
    return false;
  }

  // One inflate state serves every run: inflateReset clears it per run, and inflateEnd releases it
  // after timing.
  z_stream z{};
  inflateInit2(&z, -15);
  auto inflateAll = [&]() {
    inflateReset(&z);
    z.next_in = const_cast<uint8_t*>(zlibPacked.data());
    z.avail_in = uInt(zlibPacked.size());
    z.next_out = output.data();
    z.avail_out = uInt(output.size());
    inflate(&z, Z_FINISH);
  };
  // Clearing the output first keeps the correct bytes left by our decoder from hiding a decoder
  // that writes nothing.
  std::memset(output.data(), 0, output.size());
  inflateAll();
  if (z.total_out != data.size() || std::memcmp(output.data(), data.data(), data.size()) != 0) {
    std::fprintf(stderr, "zlib output differs on %s\n", corpus.name.c_str());
    return false;
  }

  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  // libdeflate stores the number of bytes it wrote here, which the check compares with the corpus
  // size.
  size_t actual = 0;
  auto libdeflateAll = [&]() {
    libdeflate_deflate_decompress(d, deflatePacked.data(), deflatePacked.size(), output.data(), output.size(),
                                  &actual);
  };
  std::memset(output.data(), 0, output.size());
  libdeflateAll();
  if (actual != data.size() || std::memcmp(output.data(), data.data(), data.size()) != 0) {
    std::fprintf(stderr, "libdeflate output differs on %s\n", corpus.name.c_str());
    return false;
  }

  // The three decoders take turns, so that they see the same load.
  std::function<void()> ourRun = decodeOurs, zlibRun = inflateAll, libdeflateRun = libdeflateAll;
  double best[3];
  // best[0], best[1] and best[2] follow the list order: ours, zlib, libdeflate.
  bestSecondsInTurns(settings, {&ourRun, &zlibRun, &libdeflateRun}, best);
  report(key + "vok_mbs", megabytesPerSecond(double(data.size()), best[0]));
  report(key + "zlib_mbs", megabytesPerSecond(double(data.size()), best[1]));
  report(key + "libdeflate_mbs", megabytesPerSecond(double(data.size()), best[2]));
  inflateEnd(&z);
  libdeflate_free_decompressor(d);
  return true;
}
