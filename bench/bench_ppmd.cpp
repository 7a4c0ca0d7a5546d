// PPMd decoding at one order and arena size: our decoder inside the LZ
// decoder (as the extractor runs it) on a stream of the writer's PPMd
// encoder; our model alone on 7zz's stream of the same data through the
// test-only 7z range decoder; and the C decoder of python3-ppmd on that
// 7zz stream.
#include <cstdio>
#include <cstring>
#include <memory>

#include "alloc_counter.h"
#include "bench_codecs.h"
#include "bench_report.h"
#include "memory_channel.h"
#include "ppmd_c_peer.h"
#include "unpack/lz_decoder.h"
#include "unpack/support/ppmd_stream.h"
#include "unpack/support/sevenzip_ppmd.h"

namespace {

std::string countText(const AllocationCount& count) {
  char text[128];
  std::snprintf(text, sizeof(text), "%zu allocations, %zu bytes, largest %zu", count.calls, count.bytes,
                count.largest);
  return text;
}

// True only when the lengths match as well, so a shorter output whose bytes agree still counts as
// different.
bool same(const std::vector<uint8_t>& a, const uint8_t* b, size_t size) {
  return a.size() == size && std::memcmp(a.data(), b, size) == 0;
}

}  // namespace

bool benchPpmd(const Corpus& corpus, const BenchSettings& settings, const PpmdSettings& ppmd) {
  const std::string key = "ppmd." + corpus.name + ".";
  const std::vector<uint8_t>& data = corpus.data;
  std::vector<uint8_t> output(data.size());
  // Arena size in bytes, which must equal the 7zz archive's: 16 MiB gives 16 << 20 = 16,777,216.
  const uint32_t arenaSize = uint32_t(ppmd.memoryMB) << 20;

  const std::vector<uint8_t> ours = encodePpmStream(data, ppmd.order, ppmd.memoryMB - 1);
  report(key + "vok_packed", double(ours.size()));

  MemoryIO io;
  std::unique_ptr<LzDecoder> decoder(new LzDecoder(&io));
  auto decodeOurs = [&]() {
    io.start(ours.data(), ours.size(), output.data(), output.size());
    decoder->destSize = data.size();
    decoder->unpackFile(29, false);
  };
  // The first and second decodes are counted separately, so the notes show whether a decode with
  // an already used decoder still allocates.
  startCountingAllocations();
  decodeOurs();
  reportNote(key + "alloc_first_decode", countText(stopCountingAllocations()));
  if (!same(data, output.data(), io.outputSize)) {
    std::fprintf(stderr, "PPMd decoder output differs on %s\n", corpus.name.c_str());
    return false;
  }
  startCountingAllocations();
  decodeOurs();
  reportNote(key + "alloc_next_decode", countText(stopCountingAllocations()));

  SevenZipPpmArchive archive;
  archive.bytes = corpus.sevenZip;
  // A comparison with our model only means something if 7zz used the same order and arena size, so
  // any mismatch ends the benchmark instead of timing different work.
  if (!archive.parse() || archive.order() != ppmd.order || archive.arenaSize() != arenaSize) {
    std::fprintf(stderr, "%s: the 7zz PPMd archive is missing or of another order or memory\n",
                 corpus.name.c_str());
    return false;
  }
  const std::vector<uint8_t> stream = archive.stream();
  report(key + "7zz_packed", double(stream.size()));

  PpmModel model;
  auto decodeModel = [&]() {
    // The model is restarted and a fresh range decoder built on every run; the loop decodes
    // exactly data.size() symbols, taking the length from the corpus.
    model.start(ppmd.order, arenaSize);
    SevenZipRangeDecoder coder(stream);
    for (size_t i = 0; i < data.size(); i++) output[i] = uint8_t(model.decodeSymbol(coder));
  };
  // Cleared so that the check cannot pass on bytes left behind by the previous decoder.
  std::memset(output.data(), 0, output.size());
  decodeModel();
  if (!same(data, output.data(), output.size())) {
    std::fprintf(stderr, "our model differs on the 7zz stream of %s\n", corpus.name.c_str());
    return false;
  }

  PpmdCPeer peer;
  const char* error = nullptr;
  std::function<void()> ourRun = decodeOurs, modelRun = decodeModel;
  double best[3];
  // Without the python3-ppmd decoder the benchmark still succeeds, timing only our two paths and
  // leaving a note with the load error.
  if (!peer.load(&error)) {
    reportNote(key + "peer", error);
    bestSecondsInTurns(settings, {&ourRun, &modelRun}, best);
    report(key + "vok_mbs", megabytesPerSecond(double(data.size()), best[0]));
    report(key + "vok_model_mbs", megabytesPerSecond(double(data.size()), best[1]));
    return true;
  }
  auto decodePeer = [&]() {
    peer.decode(stream.data(), stream.size(), ppmd.order, arenaSize, output.data(), output.size());
  };
  std::memset(output.data(), 0, output.size());
  decodePeer();
  if (!same(data, output.data(), output.size())) {
    std::fprintf(stderr, "python3-ppmd's decoder differs on %s\n", corpus.name.c_str());
    return false;
  }
  // The three decoders take turns, so that they see the same load.
  std::function<void()> peerRun = decodePeer;
  // best[0..2] follow the list order: ours inside the LZ decoder, our model alone, the C peer.
  bestSecondsInTurns(settings, {&ourRun, &modelRun, &peerRun}, best);
  report(key + "vok_mbs", megabytesPerSecond(double(data.size()), best[0]));
  report(key + "vok_model_mbs", megabytesPerSecond(double(data.size()), best[1]));
  report(key + "peer_c_mbs", megabytesPerSecond(double(data.size()), best[2]));
  return true;
}
