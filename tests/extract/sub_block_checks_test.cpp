// The checks made on sub-block contents before they reach the system: the
// stored stream name and the self-relative security descriptor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/types.h"
#include "extract/security_descriptor.h"
#include "extract/stream_names.h"

namespace {

bool safeStream(const std::u16string& name) {
  return isSafeStreamName(reinterpret_cast<const WideChar*>(name.data()), static_cast<int>(name.size()));
}

TEST(StreamNames, OnlyNamedDataStreamsOfTheFileItself) {
  const struct {
    std::u16string name;
    bool safe;
  } cases[] = {
      {u":stream", true},
      {u":Zone.Identifier", true},
      {u":stream:$DATA", true},
      {u":stream:$data", true},
      {u":\u00e9t\u00e9", true},
      {u":a b", true},
      {u"", false},
      {u":", false},
      {u"::$DATA", false},             // the file's own contents
      {u"stream", false},              // no leading colon: another file
      {u":..\\..\\x", false},          // separators lead elsewhere
      {u":a/b", false},
      {u":\\x", false},
      {u":x:y", false},                // a type other than $DATA
      {u":x:$DATA:z", false},
      {u":x:$DAT", false},
      {u":x:$DATAX", false},
      {u":x:", false},
      {u":$I30:$INDEX_ALLOCATION", false},
      {u":a\tb", false},
      {std::u16string(u":a\0b", 4), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(safeStream(c.name), c.safe) << std::string(c.name.begin(), c.name.end());
  EXPECT_FALSE(isSafeStreamName(nullptr, 3));
}

// A descriptor of owner and group SIDs (S-1-5-32-544) and a DACL with one
// access-allowed entry for the same SID.
std::vector<uint8_t> sampleDescriptor() {
  const std::vector<uint8_t> sid = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
  std::vector<uint8_t> ace = {0, 0, 0, 0, 0xFF, 0x01, 0x1F, 0x00};  // type, flags, size, mask
  ace.insert(ace.end(), sid.begin(), sid.end());
  ace[2] = static_cast<uint8_t>(ace.size());
  std::vector<uint8_t> acl = {2, 0, 0, 0, 1, 0, 0, 0};
  acl.insert(acl.end(), ace.begin(), ace.end());
  acl[2] = static_cast<uint8_t>(acl.size());

  std::vector<uint8_t> d(20, 0);
  d[0] = 1;
  d[2] = 0x04;  // DACL present
  d[3] = 0x80;  // self-relative
  auto put = [&](int at, size_t value) {
    for (int i = 0; i < 4; i++) d[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  put(4, d.size());
  d.insert(d.end(), sid.begin(), sid.end());
  put(8, d.size());
  d.insert(d.end(), sid.begin(), sid.end());
  put(16, d.size());
  d.insert(d.end(), acl.begin(), acl.end());
  return d;
}

TEST(SecurityDescriptors, EveryPartMustLieWithinTheBytes) {
  const std::vector<uint8_t> good = sampleDescriptor();
  EXPECT_TRUE(isSelfRelativeDescriptor(good.data(), static_cast<int>(good.size())));

  struct Damage {
    const char* title;
    int at;
    uint8_t value;
  };
  const int groupAt = good[8];
  const int aclAt = good[16];
  const Damage damages[] = {
      {"revision", 0, 2},
      {"not self-relative", 3, 0x00},
      {"owner beyond the end", 4, 0xF0},
      {"owner inside the header", 4, 4},
      {"group with more sub-authorities than bytes", groupAt + 1, 15},
      {"group SID revision", groupAt, 2},
      {"ACL size beyond the end", aclAt + 2, 0xF0},
      {"ACL size below its header", aclAt + 2, 4},
      {"ACE count beyond the list", aclAt + 4, 3},
      {"ACE size zero", aclAt + 8 + 2, 0},
      {"ACE size beyond the list", aclAt + 8 + 2, 0x40},
  };
  for (const Damage& damage : damages) {
    std::vector<uint8_t> bad = good;
    bad[damage.at] = damage.value;
    EXPECT_FALSE(isSelfRelativeDescriptor(bad.data(), static_cast<int>(bad.size()))) << damage.title;
  }
  // Cut short anywhere: refused.
  for (size_t size = 0; size < good.size(); size++)
    EXPECT_FALSE(isSelfRelativeDescriptor(good.data(), static_cast<int>(size))) << size;
  EXPECT_FALSE(isSelfRelativeDescriptor(nullptr, 0));

  // No owner, no group and a DACL flagged absent: nothing to point outside.
  std::vector<uint8_t> empty(20, 0);
  empty[0] = 1;
  empty[3] = 0x80;
  EXPECT_TRUE(isSelfRelativeDescriptor(empty.data(), 20));
}

}  // namespace
