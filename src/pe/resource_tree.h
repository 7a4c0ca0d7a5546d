// The resources of a Windows program as a flat list, read from and written
// to the three-level tree of its resource section (type, name, language).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pe/byte_view.h"

// Resource types the installer's packer touches.
const uint16_t kResourceIcon = 3;
const uint16_t kResourceIconGroup = 14;
const uint16_t kResourceVersion = 16;

// A type or name: a number, or a text (kept as UTF-16 code units).
struct ResourceKey {
  bool isNumber = true;
  uint16_t number = 0;
  std::u16string text;

  static ResourceKey id(uint16_t number);
  bool operator==(const ResourceKey& other) const;
  // The section's order: texts first (by code unit), then numbers.
  bool operator<(const ResourceKey& other) const;
};

struct Resource {
  ResourceKey type;
  ResourceKey name;
  uint16_t language = 0;
  uint32_t codePage = 0;
  Bytes data;
};

class ResourceTree {
 public:
  // Reads the tree of a resource section that is loaded at `sectionRva`.
  // False, with the reason, when the tree does not fit the section.
  bool read(const Bytes& section, uint32_t sectionRva, std::string& error);
  // The section's bytes when loaded at `sectionRva`.
  Bytes write(uint32_t sectionRva) const;

  const std::vector<Resource>& resources() const { return resources_; }
  const Resource* find(uint16_t type, uint16_t name) const;
  // The numbers in use as names of `type`.
  std::vector<uint16_t> namesOf(uint16_t type) const;
  void remove(uint16_t type, uint16_t name);
  void removeType(uint16_t type);
  void add(Resource resource);

 private:
  std::vector<Resource> resources_;
};
