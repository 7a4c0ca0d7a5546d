// "ACL" and "STM" sub-blocks after extracted entries: applied only after a
// complete extraction, stream names from the archive never reach outside
// their host file, and descriptors are checked before the system sees them.
// Only the NT family has either; elsewhere the sub-blocks are passed over.
#include <gtest/gtest.h>

#include "extract/file_finder.h"
#include "extract/file_system.h"
#include "extractor_fixture.h"
#include "os/extras.h"
#include "support/archive_builder.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> utf16Bytes(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

FileEntry streamBlock(const std::u16string& streamName, const std::string& contents) {
  FileEntry entry = namedSubBlock("STM", std::vector<uint8_t>(contents.begin(), contents.end()));
  entry.extraData = utf16Bytes(streamName);
  return entry;
}

// Owner and group BUILTIN\Administrators, a DACL granting it full access.
std::vector<uint8_t> adminDescriptor() {
  const std::vector<uint8_t> sid = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
  std::vector<uint8_t> ace = {0, 0, 0, 0, 0xFF, 0x01, 0x1F, 0x00};
  ace.insert(ace.end(), sid.begin(), sid.end());
  ace[2] = static_cast<uint8_t>(ace.size());
  std::vector<uint8_t> acl = {2, 0, 0, 0, 1, 0, 0, 0};
  acl.insert(acl.end(), ace.begin(), ace.end());
  acl[2] = static_cast<uint8_t>(acl.size());
  std::vector<uint8_t> d(20, 0);
  d[0] = 1;
  d[2] = 0x04;
  d[3] = 0x80;
  d[4] = 20;
  d.insert(d.end(), sid.begin(), sid.end());
  d[8] = static_cast<uint8_t>(d.size());
  d.insert(d.end(), sid.begin(), sid.end());
  d[16] = static_cast<uint8_t>(d.size());
  d.insert(d.end(), acl.begin(), acl.end());
  return d;
}

class SubBlocks : public ExtractorTest {
 protected:
  std::vector<uint8_t> archiveWith(const FileEntry& host, const std::vector<FileEntry>& subBlocks) {
    ArchiveWriter writer;
    writer.marker();
    writer.mainBlock();
    writer.file(host);
    for (const FileEntry& entry : subBlocks) writer.subBlock(entry);
    writer.file(storedFile("last.txt", "last"));
    writer.endBlock();
    return writer.bytes();
  }
  // The code a sub-block that the system would refuse leaves: only where
  // there are streams and descriptors at all.
  static int onNt(int code) { return os::hasFileStreams() ? code : 0; }
};

TEST_F(SubBlocks, HostileStreamNamesAreRefused) {
  const std::u16string names[] = {
      u":..\\..\\..\\..\\evil",  u":..\\escape:$DATA", u"::$DATA",           u":",
      u"..\\..\\sibling.txt",    u"\\rooted",          u":a/b",              u":x:$INDEX_ALLOCATION",
      u":$I30:$INDEX_ALLOCATION", u":x:y:$DATA",       std::u16string(u":\0evil", 6)};
  for (const std::u16string& name : names) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    clearDestination();
    ui = ExtractFrontEnd();
    EXPECT_EQ(extractBytes(archiveWith(storedFile("host.txt", "host"), {streamBlock(name, "payload")})),
              onNt(kExitDamaged));
    EXPECT_EQ(destContents("host.txt"), "host");
    EXPECT_EQ(destEntries(), (std::vector<std::string>{"host.txt", "last.txt"}));
    EXPECT_TRUE(strayEntries().empty());
    EXPECT_TRUE(ui.errors.empty());
  }
}

TEST_F(SubBlocks, OverlongStreamPathIsRefused) {
  const std::u16string longName = u":" + std::u16string(1100, u's');
  EXPECT_EQ(extractBytes(archiveWith(storedFile("host.txt", "host"), {streamBlock(longName, "payload")})),
            onNt(kExitDamaged));
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"host.txt", "last.txt"}));
}

TEST_F(SubBlocks, StreamIsWrittenAndTheHostKeepsItsTimesAndReadOnly) {
  if (!os::hasFileStreams()) GTEST_SKIP() << "no alternate data streams on this system";
  // Wine keeps no streams: it would create a plain file named "x:info"
  // that its own calls can then neither open nor delete.
  if (!os::currentVolumeHasStreams()) GTEST_SKIP() << "the destination's volume keeps no named streams (Wine)";
  FileEntry host = storedFile("x", "host");
  host.attributes = 0x21;
  const std::vector<uint8_t> archive = archiveWith(host, {streamBlock(u":info", "stream data")});
  EXPECT_EQ(extractBytes(archive), 0);
  EXPECT_EQ(contentsOf(inDest(std::string("x:info"))), "stream data");
  EXPECT_EQ(destContents("x"), "host");
  EXPECT_EQ(getAttributes("x", nullptr) & 0x01, 0x01u);
  FoundFile found;
  ASSERT_TRUE(findOne("x", nullptr, &found));
  TimeRecord expected;
  expected.fromDosTime(kDefaultDosTime);
  EXPECT_EQ(found.modified.dosTimeOf(), expected.dosTimeOf());
}

TEST_F(SubBlocks, SecurityDescriptors) {
  // A descriptor whose DACL offset points past its bytes is never handed
  // to the system: a warning where descriptors exist.
  std::vector<uint8_t> broken = adminDescriptor();
  broken[16] = 0xF0;
  EXPECT_EQ(extractBytes(archiveWith(storedFile("host.txt", "host"), {namedSubBlock("ACL", broken)})),
            onNt(kExitWarning));
  EXPECT_EQ(destContents("host.txt"), "host");

  // Not applied at all when security is not restored, or after an entry
  // that was not extracted (the user kept the existing file).
  clearDestination();
  ui = ExtractFrontEnd();
  errorState().reset();
  ExtractOptions options;
  options.fileMasks.add("*");
  writeArchive("acl.vok", archiveWith(storedFile("host.txt", "host"), {namedSubBlock("ACL", broken)}));
  options.archiveNames.add(archivePath("acl.vok").c_str());
  options.restoreSecurity = false;
  {
    ScopedFrontEnd scoped(&ui);
    auto extractor = std::make_unique<Extractor>();
    extractor->run(options);
  }
  EXPECT_EQ(errorState().code(), 0);

  clearDestination();
  ui = ExtractFrontEnd();
  writeDest("host.txt", "kept");
  ui.replaceAnswer = kReplaceNo;
  EXPECT_EQ(extractBytes(archiveWith(storedFile("host.txt", "host"), {namedSubBlock("ACL", broken)})), 0);
  EXPECT_EQ(destContents("host.txt"), "kept");

  // A sound descriptor: set where the system supports it.
  if (!os::hasFileSecurity()) GTEST_SKIP() << "no security descriptors on this system";
  clearDestination();
  ui = ExtractFrontEnd();
  const int code = extractBytes(archiveWith(storedFile("host.txt", "host"), {namedSubBlock("ACL", adminDescriptor())}));
  EXPECT_EQ(destContents("host.txt"), "host");
  EXPECT_EQ(destContents("last.txt"), "last");
  if (code == kExitWarning) GTEST_SKIP() << "the system refused the descriptor (Wine keeps no file security)";
  EXPECT_EQ(code, 0);
}

// Data whose CRC fails is damaged data on every system, whether the
// sub-block is applied, merely checked (no streams or descriptors here, or
// security not restored) or tested; the host file stays.
TEST_F(SubBlocks, DamagedDataIsReportedWhereverItIsNotApplied) {
  struct Case {
    const char* name;
    FileEntry block;
    bool restoreSecurity;
    char command;
  };
  FileEntry acl = namedSubBlock("ACL", adminDescriptor());
  acl.dataCrc = 1;
  FileEntry stream = streamBlock(u":s", "payload");
  stream.dataCrc = 1;
  const Case cases[] = {
      {"ACL, extracted", acl, true, 'X'},         {"ACL, security not restored", acl, false, 'X'},
      {"ACL, tested", acl, true, 'T'},            {"STM, extracted", stream, true, 'X'},
      {"STM, tested", stream, true, 'T'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearDestination();
    ui = ExtractFrontEnd();
    errorState().reset();
    writeArchive("damaged.vok", archiveWith(storedFile("host.txt", "host"), {c.block}));
    ExtractOptions options;
    options.command = c.command;
    options.restoreSecurity = c.restoreSecurity;
    options.fileMasks.add("*");
    options.archiveNames.add(archivePath("damaged.vok").c_str());
    {
      ScopedFrontEnd scoped(&ui);
      auto extractor = std::make_unique<Extractor>();
      extractor->run(options);
    }
    EXPECT_EQ(errorState().code(), kExitDamaged);
    if (c.command == 'X') EXPECT_EQ(destContents("host.txt"), "host");
  }
  // A sound stream after a tested file passes.
  clearDestination();
  errorState().reset();
  writeArchive("sound.vok", archiveWith(storedFile("host.txt", "host"), {streamBlock(u":s", "payload")}));
  ExtractOptions options;
  options.command = 'T';
  options.fileMasks.add("*");
  options.archiveNames.add(archivePath("sound.vok").c_str());
  {
    ScopedFrontEnd scoped(&ui);
    auto extractor = std::make_unique<Extractor>();
    extractor->run(options);
  }
  EXPECT_EQ(errorState().code(), 0);
}

TEST_F(SubBlocks, NotAppliedAfterAFailedEntry) {
  // The file fails its CRC check: the stream sub-block after it belongs to
  // nothing and must not create a stream under the deleted file's name.
  FileEntry bad = storedFile("bad.txt", "bad");
  bad.dataCrc = 1;
  EXPECT_EQ(extractBytes(archiveWith(bad, {streamBlock(u":s", "payload")})), kExitDamaged);
  EXPECT_EQ(destEntries(), (std::vector<std::string>{"last.txt"}));
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"CRC failed in bad.txt"}));
}

}  // namespace
