/*
 * Converts between a resource section's three-level directory tree (type, name, language) and the
 * flat Resource list ResourceTree keeps. read walks the root, each type's name directory and each
 * name's language directory, requiring subdirectories at the first two levels and data entries at
 * the third, and copies each resource's bytes by turning its RVA into a section offset. write
 * sorts the list, groups it back into levels, lays out every directory first so their offsets are
 * known, then appends key texts, data entries and data, filling offsets in as each piece is
 * placed. The other methods search or edit the list by numeric type and name.
 */
#include "pe/resource_tree.h"

#include <algorithm>

namespace {

const uint32_t kHighBit = 0x80000000u;
const size_t kDirectorySize = 16;
const size_t kEntrySize = 8;
const size_t kDataEntrySize = 16;
// Far more than any program carries; a tree that claims more is damaged
// (entries of one level may point at the same subtree again and again).
const size_t kMostResources = 65536;

struct DirectoryEntry {
  ResourceKey key;
  uint32_t target = 0;  // offset in the section, with the high bit for a subdirectory
};

// Without the high bit the field is a number, and values above 16 bits are refused instead of cut;
// with it, the rest is the offset of a length-prefixed UTF-16 text, e.g. 0x80000120 points at
// offset 0x120.
bool readKey(const Bytes& section, uint32_t raw, ResourceKey& key) {
  if (!(raw & kHighBit)) {
    key = ResourceKey::id(static_cast<uint16_t>(raw));
    return raw <= 0xFFFF;
  }
  const size_t at = raw & ~kHighBit;
  if (!inRange(section, at, 2)) return false;
  const size_t length = readWord(section, at);
  if (!inRange(section, at + 2, 2 * length)) return false;
  key.isNumber = false;
  key.text.clear();
  for (size_t i = 0; i < length; i++) key.text += static_cast<char16_t>(readWord(section, at + 2 + 2 * i));
  return true;
}

bool readDirectory(const Bytes& section, size_t at, std::vector<DirectoryEntry>& entries) {
  if (!inRange(section, at, kDirectorySize)) return false;
  // Named and numbered counts are added; both are 16-bit, so count * 8 cannot overflow.
  const size_t count = size_t(readWord(section, at + 12)) + readWord(section, at + 14);
  if (!inRange(section, at + kDirectorySize, count * kEntrySize)) return false;
  entries.clear();
  for (size_t i = 0; i < count; i++) {
    const size_t entry = at + kDirectorySize + i * kEntrySize;
    DirectoryEntry item;
    if (!readKey(section, readDword(section, entry), item.key)) return false;
    item.target = readDword(section, entry + 4);
    entries.push_back(item);
  }
  return true;
}

// The tree as it is written: types, their names, and for each name its
// languages with the index of the resource in the sorted list.
struct LanguageLevel {
  uint16_t language;
  // Index into the sorted list, used to tie each data entry field to its resource.
  size_t resource;
};
struct NameLevel {
  ResourceKey name;
  std::vector<LanguageLevel> languages;
  // Offset of this name's language directory in the output.
  size_t offset = 0;
};
struct TypeLevel {
  ResourceKey type;
  std::vector<NameLevel> names;
  // Offset of this type's name directory in the output.
  size_t offset = 0;
};

// A directory with 3 entries takes 16 + 3 * 8 = 40 bytes.
size_t directorySize(size_t entries) { return kDirectorySize + entries * kEntrySize; }

// Only the two count words are written; the other header fields stay 0 from the zero-filled
// buffer.
void writeDirectoryHeader(Bytes& out, size_t at, const std::vector<const ResourceKey*>& keys) {
  uint16_t named = 0, numbered = 0;
  for (const ResourceKey* key : keys) (key->isNumber ? numbered : named)++;
  writeWord(out, at + 12, named);
  writeWord(out, at + 14, numbered);
}

}  // namespace

ResourceKey ResourceKey::id(uint16_t number) {
  ResourceKey key;
  key.number = number;
  return key;
}

bool ResourceKey::operator==(const ResourceKey& other) const {
  // Only the field that the key's kind uses is compared.
  return isNumber == other.isNumber && (isNumber ? number == other.number : text == other.text);
}

bool ResourceKey::operator<(const ResourceKey& other) const {
  if (isNumber != other.isNumber) return !isNumber;
  return isNumber ? number < other.number : text < other.text;
}

bool ResourceTree::read(const Bytes& section, uint32_t sectionRva, std::string& error) {
  resources_.clear();
  error = "the resource section is damaged";
  std::vector<DirectoryEntry> types, names, languages;
  if (!readDirectory(section, 0, types)) return false;
  for (const DirectoryEntry& type : types) {
    // A type or name entry must point at a subdirectory; a data entry at those levels makes the
    // tree damaged.
    if (!(type.target & kHighBit) || !readDirectory(section, type.target & ~kHighBit, names)) return false;
    for (const DirectoryEntry& name : names) {
      if (!(name.target & kHighBit) || !readDirectory(section, name.target & ~kHighBit, languages)) return false;
      for (const DirectoryEntry& language : languages) {
        // Language entries must be numbers and point at data entries.
        if ((language.target & kHighBit) || !language.key.isNumber) return false;
        if (!inRange(section, language.target, kDataEntrySize)) return false;
        const uint32_t rva = readDword(section, language.target);
        const uint32_t size = readDword(section, language.target + 4);
        // The data entry holds an RVA; rva < sectionRva is refused before subtracting, so the
        // section offset cannot wrap.
        if (rva < sectionRva || !inRange(section, rva - sectionRva, size)) return false;
        if (resources_.size() >= kMostResources) return false;
        Resource resource;
        resource.type = type.key;
        resource.name = name.key;
        resource.language = language.key.number;
        resource.codePage = readDword(section, language.target + 8);
        resource.data.assign(section.begin() + (rva - sectionRva), section.begin() + (rva - sectionRva) + size);
        resources_.push_back(std::move(resource));
      }
    }
  }
  error.clear();
  return true;
}

Bytes ResourceTree::write(uint32_t sectionRva) const {
  std::vector<const Resource*> sorted;
  for (const Resource& resource : resources_) sorted.push_back(&resource);
  // Sorting by type, name and language puts equal keys side by side, so the loop below groups by
  // comparing with the last group, and gives each directory its entries in the section's order.
  std::sort(sorted.begin(), sorted.end(), [](const Resource* a, const Resource* b) {
    if (!(a->type == b->type)) return a->type < b->type;
    if (!(a->name == b->name)) return a->name < b->name;
    return a->language < b->language;
  });
  std::vector<TypeLevel> types;
  for (size_t i = 0; i < sorted.size(); i++) {
    const Resource& r = *sorted[i];
    if (types.empty() || !(types.back().type == r.type)) types.push_back(TypeLevel{r.type, {}, 0});
    std::vector<NameLevel>& names = types.back().names;
    if (names.empty() || !(names.back().name == r.name)) names.push_back(NameLevel{r.name, {}, 0});
    names.back().languages.push_back(LanguageLevel{r.language, i});
  }

  // Layout: the root, the type directories, the name directories, the key
  // texts, the data entries, then the data on 8-byte boundaries.
  size_t offset = directorySize(types.size());
  for (TypeLevel& type : types) {
    type.offset = offset;
    offset += directorySize(type.names.size());
  }
  for (TypeLevel& type : types)
    for (NameLevel& name : type.names) {
      name.offset = offset;
      offset += directorySize(name.languages.size());
    }
  // The directories are zero-filled here and filled in below; key texts are appended after them,
  // so keyField returns offsets past this point.
  Bytes out(offset, 0);
  auto keyField = [&](const ResourceKey& key) -> uint32_t {
    if (key.isNumber) return key.number;
    const size_t at = out.size();
    appendWord(out, static_cast<uint16_t>(key.text.size()));
    for (char16_t c : key.text) appendWord(out, static_cast<uint16_t>(c));
    // A text key's field is its offset with the high bit set, e.g. a text at 0x90 gives
    // 0x80000090.
    return static_cast<uint32_t>(at) | kHighBit;
  };

  std::vector<const ResourceKey*> keys;
  for (const TypeLevel& type : types) keys.push_back(&type.type);
  writeDirectoryHeader(out, 0, keys);
  for (size_t t = 0; t < types.size(); t++) {
    // Root entry t sits at directorySize(t), since entries follow the 16-byte header.
    const size_t at = directorySize(t);
    writeDword(out, at, keyField(types[t].type));
    writeDword(out, at + 4, static_cast<uint32_t>(types[t].offset) | kHighBit);
  }
  std::vector<size_t> dataEntryFields;  // where each resource's data entry offset goes
  dataEntryFields.resize(sorted.size());
  for (const TypeLevel& type : types) {
    keys.clear();
    for (const NameLevel& name : type.names) keys.push_back(&name.name);
    writeDirectoryHeader(out, type.offset, keys);
    for (size_t n = 0; n < type.names.size(); n++) {
      const NameLevel& name = type.names[n];
      const size_t at = type.offset + directorySize(n);
      writeDword(out, at, keyField(name.name));
      writeDword(out, at + 4, static_cast<uint32_t>(name.offset) | kHighBit);
      // A language directory holds only numbered entries, so only that count is written and the
      // named count stays 0.
      writeWord(out, name.offset + 14, static_cast<uint16_t>(name.languages.size()));
      for (size_t l = 0; l < name.languages.size(); l++) {
        const size_t entry = name.offset + directorySize(l);
        writeDword(out, entry, name.languages[l].language);
        // The data entry's offset is not known yet; the field's position is kept and filled once
        // the data entries are placed.
        dataEntryFields[name.languages[l].resource] = entry + 4;
      }
    }
  }

  // Key texts take whole 16-bit units, so this padding starts the data entries on an 8-byte
  // boundary.
  padTo(out, 8);
  const size_t dataEntries = out.size();
  // All data entries are reserved in one block before any data, which fixes their offsets; each
  // resource's bytes then follow on an 8-byte boundary.
  out.resize(out.size() + sorted.size() * kDataEntrySize, 0);
  for (size_t i = 0; i < sorted.size(); i++) {
    padTo(out, 8);
    const size_t entry = dataEntries + i * kDataEntrySize;
    writeDword(out, dataEntryFields[i], static_cast<uint32_t>(entry));
    // The entry records the data's RVA: the section RVA plus where the data starts, e.g. 0x4000 +
    // 0x2A8 = 0x42A8.
    writeDword(out, entry, static_cast<uint32_t>(sectionRva + out.size()));
    writeDword(out, entry + 4, static_cast<uint32_t>(sorted[i]->data.size()));
    writeDword(out, entry + 8, sorted[i]->codePage);
    out.insert(out.end(), sorted[i]->data.begin(), sorted[i]->data.end());
  }
  padTo(out, 8);
  return out;
}

// Returns the first match in list order whatever its language; resources with text keys never
// match.
const Resource* ResourceTree::find(uint16_t type, uint16_t name) const {
  for (const Resource& resource : resources_)
    if (resource.type == ResourceKey::id(type) && resource.name == ResourceKey::id(name)) return &resource;
  return nullptr;
}

std::vector<uint16_t> ResourceTree::namesOf(uint16_t type) const {
  std::vector<uint16_t> names;
  for (const Resource& resource : resources_)
    if (resource.type == ResourceKey::id(type) && resource.name.isNumber) names.push_back(resource.name.number);
  return names;
}

void ResourceTree::remove(uint16_t type, uint16_t name) {
  // Removes every language of that type and name.
  resources_.erase(std::remove_if(resources_.begin(), resources_.end(),
                                  [&](const Resource& r) {
                                    return r.type == ResourceKey::id(type) && r.name == ResourceKey::id(name);
                                  }),
                   resources_.end());
}

void ResourceTree::removeType(uint16_t type) {
  resources_.erase(std::remove_if(resources_.begin(), resources_.end(),
                                  [&](const Resource& r) { return r.type == ResourceKey::id(type); }),
                   resources_.end());
}

void ResourceTree::add(Resource resource) { resources_.push_back(std::move(resource)); }
