// The speed benchmark of the decoders and the cipher against library peers
// (see bench/run.py, which builds the corpus, runs this and prints the
// table). Usage: vok_bench CORPUS_FOLDER [--quick] [--order N] [--memory MB]
// [--chain N] [--only lz|ppmd|crypto] [--corpus binaries|text|mixed]; the
// last two narrow a run down for profiling (valgrind --tool=callgrind).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_codecs.h"
#include "bench_crypto.h"
#include "bench_report.h"
#include "unpack/support/ppmd_stream.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER [--quick] [--order N] [--memory MB] [--chain N] [--only lz|ppmd|crypto] [--corpus NAME]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  BenchSettings settings;
  PpmdSettings ppmd;
  int chainDepth = 64;
  std::string only, onlyCorpus;
  // Unknown arguments are skipped, as is a value option given last without its value; atoi turns
  // text that is not a number into 0.
  for (int i = 2; i < argc; i++) {
    // One run with no minimum time, so each benchmark is timed exactly once.
    if (std::strcmp(argv[i], "--quick") == 0) {
      settings.minRuns = 1;
      settings.minSeconds = 0;
    } else if (std::strcmp(argv[i], "--order") == 0 && i + 1 < argc) {
      ppmd.order = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--memory") == 0 && i + 1 < argc) {
      ppmd.memoryMB = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
      onlyCorpus = argv[++i];
    } else if (std::strcmp(argv[i], "--chain") == 0 && i + 1 < argc) {
      chainDepth = std::atoi(argv[++i]);
    }
  }
  // The effective settings are reported first, so every result line follows the values the run
  // used.
  report("settings.min_runs", settings.minRuns);
  report("settings.min_seconds", settings.minSeconds);
  report("settings.ppmd_order", ppmd.order);
  report("settings.ppmd_mb", ppmd.memoryMB);
  report("settings.lz_chain", chainDepth);

  bool ok = true;
  std::vector<uint8_t> mixed;
  // The mixed corpus is always read, even when --corpus names another, because the crypto
  // benchmarks after the loop run on its data; with --corpus text, text and mixed are read but
  // only text is benchmarked.
  for (const char* name : {"binaries", "text", "mixed"}) {
    if (!onlyCorpus.empty() && onlyCorpus != name && name != std::string("mixed")) continue;
    Corpus corpus;
    corpus.name = name;
    // A missing tar or 7z file ends the run with status 2, the same status as a usage error.
    if (!readWholeFile(folder + "/" + name + ".tar", &corpus.data) ||
        !readWholeFile(folder + "/" + name + ".ppmd.7z", &corpus.sevenZip)) {
      std::fprintf(stderr, "corpus %s missing in %s (bench/make_corpus.sh builds it)\n", name, folder.c_str());
      return 2;
    }
    const bool chosen = onlyCorpus.empty() || onlyCorpus == name;
    // The benchmark is called before `&& ok`, so an earlier failure never skips the benchmarks
    // after it.
    if (chosen && (only.empty() || only == "lz")) ok = benchLz(corpus, settings, chainDepth) && ok;
    if (chosen && (only.empty() || only == "ppmd")) ok = benchPpmd(corpus, settings, ppmd) && ok;
    if (corpus.name == "mixed") mixed = corpus.data;
  }
  // Relies on the loop above having filled `mixed`.
  if (only.empty() || only == "crypto") {
    ok = benchCrc(mixed, settings) && ok;
    ok = benchAes(mixed, settings) && ok;
    ok = benchKeyDerivation(settings) && ok;
  }
  // 1 when any benchmark reported false.
  return ok ? 0 : 1;
}
