// The product's identity in a stub: the icon group keeps its number and
// language but lists only the new images, the old images go, and the
// version resource is added once, whatever was there before.
#include <gtest/gtest.h>

#include "pe/pe_image.h"
#include "pe/program_image.h"
#include "pe/stub_identity.h"

namespace {

Resource resource(uint16_t type, uint16_t name, uint16_t language, Bytes data) {
  Resource r;
  r.type = ResourceKey::id(type);
  r.name = ResourceKey::id(name);
  r.language = language;
  r.data = std::move(data);
  return r;
}

// The stub's resources: icon group 100 of images 1 and 2, an icon 7 that
// no group lists, a dialog and an old version resource.
ResourceTree stubTree() {
  std::vector<IconImage> images(2);
  ResourceTree tree;
  tree.add(resource(kResourceIconGroup, 100, 1031, iconGroup(images, {1, 2})));
  tree.add(resource(kResourceIcon, 1, 1031, Bytes(8, 1)));
  tree.add(resource(kResourceIcon, 2, 1031, Bytes(8, 2)));
  tree.add(resource(kResourceIcon, 7, 1031, Bytes(8, 7)));
  tree.add(resource(5, 200, 1033, Bytes(16, 5)));
  tree.add(resource(kResourceVersion, 1, 1033, Bytes(16, 0xEE)));
  return tree;
}

TEST(StubIdentity, TheIconGroupGetsTheNewImagesAndKeepsItsNumber) {
  Bytes stub = programImage(stubTree());
  StubIdentity identity;
  identity.icon.resize(3);
  for (size_t i = 0; i < 3; i++) {
    identity.icon[i].width = static_cast<uint8_t>(16 * (i + 1));
    identity.icon[i].bitCount = 32;
    identity.icon[i].data = Bytes(4 + i, static_cast<uint8_t>(0xA0 + i));
  }
  std::string error;
  ASSERT_TRUE(applyStubIdentity(stub, identity, error)) << error;

  ResourceTree tree;
  ASSERT_TRUE(readImageResources(stub, tree, error)) << error;
  const Resource* group = tree.find(kResourceIconGroup, 100);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->language, 1031);
  ASSERT_EQ(readWord(group->data, 4), 3);
  // Icon 7 stays and keeps its number: the new images take 1, 2 and 3.
  std::vector<uint16_t> names = tree.namesOf(kResourceIcon);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<uint16_t>{1, 2, 3, 7}));
  for (size_t i = 0; i < 3; i++) {
    const uint16_t id = readWord(group->data, 6 + 14 * i + 12);
    const Resource* image = tree.find(kResourceIcon, id);
    ASSERT_NE(image, nullptr) << id;
    EXPECT_EQ(image->data, identity.icon[i].data) << id;
    EXPECT_EQ(image->language, 1031);
    EXPECT_EQ(group->data[6 + 14 * i], 16 * (i + 1));
  }
  EXPECT_EQ(tree.find(kResourceIcon, 7)->data, Bytes(8, 7));
  // No version was asked for: the old one stays.
  EXPECT_EQ(tree.find(kResourceVersion, 1)->data, Bytes(16, 0xEE));
  EXPECT_EQ(tree.find(5, 200)->data, Bytes(16, 5));
}

TEST(StubIdentity, TheVersionResourceIsReplacedAndTheIconLeftAlone) {
  Bytes stub = programImage(stubTree());
  StubIdentity identity;
  std::string error;
  ASSERT_TRUE(identity.version.add("ProductName=Acme", error)) << error;
  ASSERT_TRUE(applyStubIdentity(stub, identity, error)) << error;
  ResourceTree tree;
  ASSERT_TRUE(readImageResources(stub, tree, error)) << error;
  int versions = 0;
  for (const Resource& r : tree.resources()) versions += r.type == ResourceKey::id(kResourceVersion);
  EXPECT_EQ(versions, 1);
  EXPECT_EQ(tree.find(kResourceVersion, 1)->data, identity.version.resource());
  EXPECT_EQ(tree.find(kResourceVersion, 1)->language, 0x409);
  EXPECT_EQ(tree.find(kResourceIconGroup, 100)->data, stubTree().find(kResourceIconGroup, 100)->data);
  EXPECT_EQ(tree.namesOf(kResourceIcon).size(), 3u);
}

TEST(StubIdentity, AStubWithoutAnIconCannotTakeOne) {
  ResourceTree tree;
  tree.add(resource(5, 200, 1033, Bytes(16, 5)));
  const Bytes original = programImage(tree);
  Bytes stub = original;
  StubIdentity identity;
  identity.icon.resize(1);
  identity.icon[0].data = Bytes(4, 1);
  std::string error;
  EXPECT_FALSE(applyStubIdentity(stub, identity, error));
  EXPECT_EQ(error, "the stub has no icon to replace");
  EXPECT_EQ(stub, original);
}

}  // namespace
