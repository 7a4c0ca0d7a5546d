/*
 * Puts a product's icon and version resource into a stub program by rewriting its resource tree.
 * applyStubIdentity reads the image's resources into a ResourceTree and, when an icon is given,
 * finds the one icon group with stubIconGroup and has replaceIcon swap its images. When version
 * strings are given, it replaces every version resource with one built by VersionInfo. Each
 * failure returns false with the reason before writeImageResources is reached.
 */
#include "pe/stub_identity.h"

#include <algorithm>

#include "pe/pe_image.h"
#include "pe/resource_tree.h"

namespace {

const uint16_t kLanguageUsEnglish = 0x0409;
const uint16_t kVersionName = 1;
const size_t kGroupHeaderSize = 6;
const size_t kGroupEntrySize = 14;

// The icon group the stub's windows use: the program has exactly one.
const Resource* stubIconGroup(const ResourceTree& tree, std::string& error) {
  // Scans every resource, so both a missing group and a second group are reported, each with its
  // own message.
  const Resource* group = nullptr;
  for (const Resource& resource : tree.resources()) {
    if (!(resource.type == ResourceKey::id(kResourceIconGroup))) continue;
    if (group != nullptr) {
      error = "the stub has more than one icon group";
      return nullptr;
    }
    group = &resource;
  }
  if (group == nullptr) error = "the stub has no icon to replace";
  return group;
}

void replaceIcon(ResourceTree& tree, const Resource& oldGroup, const std::vector<IconImage>& images) {
  const Resource group = oldGroup;  // the tree changes below
  const Bytes& data = group.data;
  // The group data is a 6-byte header with the image count at offset 4, then 14-byte entries whose
  // icon id is at offset 12: entry 1's id is at 6 + 14 + 12 = 32. Each entry is range-checked, so
  // truncated data stops the removal early.
  if (inRange(data, 0, kGroupHeaderSize)) {
    const size_t count = readWord(data, 4);
    for (size_t i = 0; i < count && inRange(data, kGroupHeaderSize + i * kGroupEntrySize, kGroupEntrySize); i++)
      tree.remove(kResourceIcon, readWord(data, kGroupHeaderSize + i * kGroupEntrySize + 12));
  }
  // Read after the removal, so the old images' ids can be reused: with taken {1, 3} and three
  // images, ids becomes {2, 4, 5}.
  const std::vector<uint16_t> taken = tree.namesOf(kResourceIcon);
  std::vector<uint16_t> ids;
  for (uint16_t id = 1; ids.size() < images.size(); id++)
    if (std::find(taken.begin(), taken.end(), id) == taken.end()) ids.push_back(id);
  for (size_t i = 0; i < images.size(); i++) {
    Resource icon;
    icon.type = ResourceKey::id(kResourceIcon);
    icon.name = ResourceKey::id(ids[i]);
    icon.language = group.language;
    icon.data = images[i].data;
    tree.add(std::move(icon));
  }
  // The group comes back with its old type, name and language, so code that loads it by number
  // still finds it.
  tree.removeType(kResourceIconGroup);
  Resource newGroup;
  newGroup.type = group.type;
  newGroup.name = group.name;
  newGroup.language = group.language;
  newGroup.data = iconGroup(images, ids);
  tree.add(std::move(newGroup));
}

}  // namespace

bool applyStubIdentity(Bytes& stub, const StubIdentity& identity, std::string& error) {
  ResourceTree tree;
  if (!readImageResources(stub, tree, error)) return false;
  if (!identity.icon.empty()) {
    const Resource* group = stubIconGroup(tree, error);
    if (group == nullptr) return false;
    replaceIcon(tree, *group, identity.icon);
  }
  if (!identity.version.empty()) {
    // Drops every version resource whatever its name or language, then adds one, named 1 in U.S.
    // English.
    tree.removeType(kResourceVersion);
    Resource version;
    version.type = ResourceKey::id(kResourceVersion);
    version.name = ResourceKey::id(kVersionName);
    version.language = kLanguageUsEnglish;
    version.data = identity.version.resource();
    tree.add(std::move(version));
  }
  return writeImageResources(stub, tree, error);
}
