// Small files decoded ahead on a second thread change nothing a user sees:
// each archive of the table, extracted (or tested) with the thread and
// without it, gives the same files, the same lines on both outputs and the
// same exit code, for sound archives and for the damaged ones.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "cli/vok_runner.h"
#include "pack/archive_writer.h"
#include "pack/lz_compressor.h"

namespace {

namespace fs = std::filesystem;

const uint8_t kMethodNormal = 0x33;

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The files of the archives: more decoded bytes than the thread keeps
// waiting at once, a file too large for it, an empty one and a folder.
struct Member {
  std::string name;
  std::vector<uint8_t> data;
  bool directory = false;
};

const std::vector<Member>& members() {
  static const std::vector<Member> list = [] {
    std::vector<Member> made;
    for (int i = 0; i < 180; i++) {
      Member member;
      member.name = "d" + std::to_string(i % 7) + "\\f" + std::to_string(i) + ".txt";
      member.data = bytesOf(textLike(200 + (i * 7919) % 40000, i));
      made.push_back(member);
      if (i == 40) made.push_back({"big.txt", bytesOf(textLike(1100000, 999))});
      if (i == 60) made.push_back({"empty.txt", {}});
      if (i == 80) made.push_back({"folder", {}, true});
    }
    return made;
  }();
  return list;
}

// Member `index` packed on its own, or continuing the stream of the member
// before it.
std::vector<uint8_t> packedMember(size_t index, bool continued) {
  static std::vector<std::vector<uint8_t>> alone(members().size());
  if (continued) {
    LzCompressor compressor;
    compressor.packFile(members()[index - 1].data, false);
    return compressor.packFile(members()[index].data, true);
  }
  if (alone[index].empty()) alone[index] = LzCompressor().packFile(members()[index].data, false);
  return alone[index];
}

// How one archive of the table differs from the sound one.
struct Variation {
  std::function<void(size_t index, FileEntry& entry)> entry;  // may change any file's entry
  // Index of a file whose packed data gets one byte changed in its middle.
  int damageData = -1;
  // Index of a file in the middle of whose data the archive is cut.
  int cutInside = -1;
};

std::vector<uint8_t> archiveOf(const Variation& variation) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  size_t cutAt = 0;
  std::vector<size_t> damageAt;
  for (size_t i = 0; i < members().size(); i++) {
    const Member& member = members()[i];
    FileEntry entry = member.directory ? directoryEntry(member.name) : FileEntry();
    if (!member.directory) {
      entry.name = member.name;
      entry.data = member.data;
      if (!member.data.empty()) entry.method = kMethodNormal;
    }
    if (variation.entry) variation.entry(i, entry);
    if (entry.method == kMethodNormal) entry.packedData = packedMember(i, (entry.flags & kFileSolid) != 0);
    writer.file(entry);
    const size_t packed = entry.packedData ? entry.packedData->size() : entry.data.size();
    if (static_cast<int>(i) == variation.damageData) damageAt.push_back(writer.size() - packed / 2);
    if (static_cast<int>(i) == variation.cutInside) cutAt = writer.size() - packed / 2;
  }
  writer.endBlock();
  std::vector<uint8_t> bytes = writer.bytes();
  for (size_t at : damageAt) bytes[at] ^= 0x55;
  if (cutAt != 0) bytes.resize(cutAt);
  return bytes;
}

struct AheadCase {
  const char* name;
  Variation variation;
  const char* arguments;  // after the command letter, before the archive
  char command = 'x';
  // Files already in the destination (the prompts are answered "no").
  std::vector<std::string> existing;
  // vok a options for an archive packed from a tree instead (volumes, solid).
  const char* packOptions = nullptr;
  // Every file is extracted as it was packed.
  bool whole = false;
};

void runBoth(const AheadCase& test) {
  SCOPED_TRACE(test.name);
  TempFolder work;
  std::string archive = work.path("in.vok");
  if (test.packOptions != nullptr) {
    for (size_t i = 0; i < members().size(); i += 3) {
      const Member& member = members()[i];
      std::string name = member.name;
      std::replace(name.begin(), name.end(), '\\', '/');
      if (!member.directory) writeFile(work.path("tree/" + name), std::string(member.data.begin(), member.data.end()));
    }
    const RunResult made = runVok(work, work.path("tree"), std::string("a -q ") + test.packOptions + " ../in.vok .");
    ASSERT_EQ(made.code, 0) << made.err;
    if (fs::exists(work.path("in.part1.vok"))) archive = work.path("in.part1.vok");
  } else {
    work.write("in.vok", archiveOf(test.variation));
  }

  RunResult results[2];
  for (int ahead = 0; ahead < 2; ahead++) {
    const std::string dest = work.path("dest" + std::to_string(ahead));
    fs::create_directories(dest);
    for (const std::string& name : test.existing) {
      writeFile(dest + "/" + name, "kept");
      setTime(dest + "/" + name, 1600000000, 0);
    }
    results[ahead] = runVok(work, dest, std::string(1, test.command) + " " + test.arguments + " " + shellQuote(archive),
                            "/dev/null", "VOK_DECODE_AHEAD=" + std::to_string(ahead) + " ");
  }
  EXPECT_EQ(results[0].code, results[1].code);
  EXPECT_EQ(results[0].out, results[1].out);
  EXPECT_EQ(results[0].err, results[1].err);
  EXPECT_EQ(treeOf(work.path("dest0")), treeOf(work.path("dest1")));
  // The sound archive extracts what it holds, so the comparison above is
  // one with the right files.
  if (test.whole) {
    for (const Member& member : members()) {
      std::string name = member.name;
      std::replace(name.begin(), name.end(), '\\', '/');
      if (!member.directory)
        EXPECT_EQ(readText(work.path("dest1/" + name)), std::string(member.data.begin(), member.data.end())) << name;
    }
  }
}

void encryptSome(size_t index, FileEntry& entry) {
  if (index % 25 == 3 && entry.method == kMethodNormal) entry.password = "secret";
}

TEST(DecodeAhead, SameFilesLinesAndCodesWithAndWithoutTheThread) {
  const AheadCase cases[] = {
      {"sound archive", {}, "", 'x', {}, nullptr, true},
      {"sound archive tested", {}, "", 't'},
      {"damaged packed data", {nullptr, 17}, ""},
      {"damaged packed data tested", {nullptr, 17}, "", 't'},
      {"data CRC in the header wrong", {[](size_t i, FileEntry& e) { if (i == 23) e.dataCrc = 0x12345678; }}, ""},
      {"a damaged header", {[](size_t i, FileEntry& e) { if (i == 30) e.overrides.crc = 0xBEEF; }}, ""},
      {"cut inside a file's data", {nullptr, -1, 120}, ""},
      {"existing files answered no", {}, "", 'x', {"d2/f2.txt", "d5/f12.txt", "big.txt"}},
      {"unknown version", {[](size_t i, FileEntry& e) { if (i == 9) e.unpackVersion = 20; }}, ""},
      {"encrypted files with their password", {encryptSome}, "-psecret"},
      {"encrypted files with a wrong password", {encryptSome}, "-pwrong"},
      {"encrypted files without a password", {encryptSome}, ""},
      // Only the walk's own decoder holds the stream such a file continues.
      {"a file continuing another's stream", {[](size_t i, FileEntry& e) { if (i == 50) e.flags |= kFileSolid; }},
       ""},
      {"volumes", {}, "", 'x', {}, "-m3 -v 200k"},
      {"solid archive", {}, "", 'x', {}, "-m3 -s"},
      {"PPMd files", {}, "", 'x', {}, "-m5 --method ppmd"},
  };
  for (const AheadCase& test : cases) runBoth(test);
}

}  // namespace
#endif
