// Writes the hostile archives of the resource rule (src/common/resource_limits.h)
// into a folder, for measuring `vok` on them with /usr/bin/time -v:
//
//   filter-output.vok   one filter stating 0x3BFFF bytes of output, reused
//                       by 4,000 one-byte regions of a one-byte file
//   filter-queue.vok    60,000 records of regions that never complete, each
//                       declaring 65,535 bytes of user data
//   filter-loops.vok    400 programs of one jump each
//   comment.vok         a packed comment declaring 2,000,000,000 bytes
//   sub-block-crc.vok   ACL and STM sub-blocks whose data fail their CRC
//   filter-stuck-N.vok  a region longer than the window, which never
//                       completes, before 8,000 more records, then N MB of
//                       one-bit literals (N = 32 and 128: the times of the
//                       two show whether the stuck queue costs per byte)
//
// Built and run by bench/hostile/measure.sh.
#include <cstdio>
#include <string>
#include <vector>

#include "pack/archive_writer.h"
#include "pack/filter_record_writer.h"
#include "pack/lz_encoder.h"
#include "support/hostile_filters.h"

namespace {

using Bytes = std::vector<uint8_t>;

using hostile::largeOutputProgram;
using hostile::loopProgram;
using hostile::region;
using hostile::returnProgram;

// `dropBytes` bytes are cut from the end of the record.
void addRecord(LzEncoder& encoder, const FilterRecordSpec& spec, size_t dropBytes = 0) {
  EncodedFilterRecord record = encodeFilterRecord(spec);
  record.bytes.resize(record.bytes.size() - dropBytes);
  encoder.filterRecord(record.flags, record.bytes);
}

bool writeArchive(const std::string& path, const std::vector<FileEntry>& subBlocksFirst,
                  const std::vector<FileEntry>& files, const std::vector<FileEntry>& subBlocksAfter = {}) {
  ArchiveWriter writer;
  writer.marker();
  writer.mainBlock();
  for (const FileEntry& entry : subBlocksFirst) writer.subBlock(entry);
  for (const FileEntry& entry : files) writer.file(entry);
  for (const FileEntry& entry : subBlocksAfter) writer.subBlock(entry);
  writer.endBlock();
  const bool ok = writer.writeFile(path);
  std::printf("%s: %zu bytes\n", path.c_str(), writer.size());
  return ok;
}

FileEntry packedFile(const std::string& name, const Bytes& contents, const Bytes& packed) {
  FileEntry entry;
  entry.name = name;
  entry.data = contents;
  entry.method = 0x33;
  entry.unpackVersion = 29;
  entry.packedData = packed;
  return entry;
}

bool filterOutput(const std::string& folder) {
  LzEncoder encoder;
  encoder.beginFile(false);
  encoder.tableSet(LzTableLengths::flat());
  addRecord(encoder, region(0, largeOutputProgram(), 0, 1));
  encoder.literal('a');
  for (int i = 1; i < 4000; i++) {
    addRecord(encoder, region(-1, {}, 0, 1));
    encoder.literal('a');
  }
  encoder.endFile(false);
  return writeArchive(folder + "/filter-output.vok", {}, {packedFile("one-byte", {'a'}, encoder.finishFile())});
}

bool filterQueue(const std::string& folder) {
  LzEncoder encoder;
  encoder.beginFile(false);
  encoder.tableSet(LzTableLengths::flat());
  for (int i = 0; i < 60000; i++) {
    FilterRecordSpec spec = region(i == 0 ? 0 : -1, i == 0 ? returnProgram() : Bytes(), 0x300000, 1);
    spec.giveUserData = true;
    spec.userData.assign(65535, 0);
    // The record ends after the data size: the data reads as zeros.
    addRecord(encoder, spec, spec.userData.size());
  }
  encoder.literal('a');
  encoder.endFile(false);
  return writeArchive(folder + "/filter-queue.vok", {}, {packedFile("queued", {'a'}, encoder.finishFile())});
}

bool filterLoops(const std::string& folder) {
  LzEncoder encoder;
  encoder.beginFile(false);
  encoder.tableSet(LzTableLengths::flat());
  Bytes contents;
  for (int i = 0; i < 400; i++) {
    addRecord(encoder, region(i, loopProgram(), 0, 1));
    encoder.literal('l');
    contents.push_back('l');
  }
  encoder.endFile(false);
  return writeArchive(folder + "/filter-loops.vok", {}, {packedFile("loops", contents, encoder.finishFile())});
}

bool hugeComment(const std::string& folder) {
  // Tables where repeating the last match costs one bit: 2e9 bytes from
  // under a megabyte.
  LzTableLengths tables;
  tables.main()['a'] = 3;
  tables.main()[256] = 3;
  tables.main()[258] = 1;
  tables.main()[298] = 2;
  tables.dist()[0] = 1;
  tables.dist()[1] = 1;
  LzEncoder encoder;
  encoder.beginFile(false);
  encoder.tableSet(tables);
  encoder.literal('a');
  encoder.match(258, 1);
  const uint64_t declared = 2000000000;
  for (uint64_t made = 259; made + 258 <= declared; made += 258) encoder.repeatLast();
  encoder.endFile(false);
  FileEntry comment = namedSubBlock("CMT", {});
  comment.method = 0x33;
  comment.unpackVersion = 29;
  comment.packedData = encoder.finishFile();
  comment.unpackedSize = declared;
  comment.dataCrc = 0;
  return writeArchive(folder + "/comment.vok", {comment}, {storedFile("a.txt", "a")});
}

bool subBlockCrc(const std::string& folder) {
  FileEntry acl = namedSubBlock("ACL", Bytes(64, 1));
  acl.dataCrc = 1;
  FileEntry stream = namedSubBlock("STM", Bytes(16, 2));
  stream.extraData = {':', 0, 's', 0};
  stream.dataCrc = 1;
  return writeArchive(folder + "/sub-block-crc.vok", {}, {storedFile("host.txt", "host")}, {acl, stream});
}

// Tables where a literal "a" costs one bit.
LzTableLengths cheapLiteralTables() {
  LzTableLengths tables;
  tables.main()['a'] = 1;
  tables.main()[256] = 2;
  tables.main()[257] = 2;
  return tables;
}

// Literals, not long matches: each item near the region's start makes a
// flush, which is where a stuck queue would cost.
bool filterStuck(const std::string& folder, uint64_t megabytes) {
  LzEncoder encoder;
  encoder.beginFile(false);
  encoder.tableSet(cheapLiteralTables());
  addRecord(encoder, region(0, returnProgram(), 0, 5 << 20));
  for (int i = 0; i < 8000; i++) addRecord(encoder, region(-1, {}, 0x1000 + i, 1));
  const uint64_t declared = megabytes << 20;
  for (uint64_t made = 0; made < declared; made++) encoder.literal('a');
  encoder.endFile(false);
  FileEntry file = packedFile("stuck", {}, encoder.finishFile());
  file.unpackedSize = declared;
  file.dataCrc = 1;
  return writeArchive(folder + "/filter-stuck-" + std::to_string(megabytes) + ".vok", {}, {file});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const bool ok = filterOutput(folder) && filterQueue(folder) && filterLoops(folder) && hugeComment(folder) &&
                  subBlockCrc(folder) && filterStuck(folder, 32) && filterStuck(folder, 128);
  return ok ? 0 : 1;
}
