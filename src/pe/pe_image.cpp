/*
 * Locates and rewrites the resource section of a PE32 or PE32+ image. readLayout checks the DOS
 * and PE headers and gathers the optional header position, the data directory table, the
 * alignments and the section table into a Layout that both public functions start from.
 * readImageResources hands the section's initialized bytes to ResourceTree::read.
 * writeImageResources builds a new image in a separate buffer: the bytes before the old resource
 * section, the new tree padded to file alignment, then every section that followed it in memory,
 * moved to new addresses; it then patches the section headers, data directories, image size,
 * initialized-data size and checksum.
 */
#include "pe/pe_image.h"

#include <algorithm>

namespace {

const uint16_t kPe32Magic = 0x10B;
const uint16_t kPe32PlusMagic = 0x20B;
const size_t kSectionHeaderSize = 40;
// Indices in the data directory table: 2 is the resource table and 4 the certificate table, whose
// entry holds a file offset instead of an RVA.
const int kResourceDirectory = 2;
const int kSecurityDirectory = 4;
// Sections the loader may drop after loading (the base relocations): no
// code refers to them, only the data directories.
const uint32_t kDiscardable = 0x02000000;

struct Section {
  size_t header;  // file offset of its header
  uint32_t virtualSize, virtualAddress, rawSize, rawPointer, characteristics;
};

struct Layout {
  size_t optional = 0;  // file offset of the optional header
  bool plus = false;    // PE32+ (64-bit)
  // File offset of the first data directory entry; each entry is 8 bytes, an RVA then a size.
  size_t directories = 0;
  uint32_t directoryCount = 0;
  uint32_t sectionAlignment = 0, fileAlignment = 0;
  size_t headersEnd = 0;  // past the section table
  std::vector<Section> sections;

  // These offsets hold for both PE32 and PE32+, since the 4 bytes PE32+ drops before ImageBase are
  // made up by its 8-byte ImageBase.
  size_t checksumField() const { return optional + 64; }
  size_t sizeOfImageField() const { return optional + 56; }
  size_t initializedDataField() const { return optional + 8; }
  size_t directoryField(int index) const { return directories + 8 * index; }
};

bool readLayout(const Bytes& image, Layout& layout, std::string& error) {
  error = "not a Windows program image";
  if (!inRange(image, 0, 64) || image[0] != 'M' || image[1] != 'Z') return false;
  // The dword at 0x3C gives the PE header's offset; the 64-byte check above covers this read.
  const size_t pe = readDword(image, 0x3C);
  // The signature is followed by the 20-byte file header, which is why the optional header starts
  // at pe + 24.
  if (!inRange(image, pe, 24) || readDword(image, pe) != 0x00004550) return false;
  const size_t sectionCount = readWord(image, pe + 6);
  const size_t optionalSize = readWord(image, pe + 20);
  layout.optional = pe + 24;
  // Below 2 bytes there is no room for the magic word.
  if (!inRange(image, layout.optional, optionalSize) || optionalSize < 2) return false;
  const uint16_t magic = readWord(image, layout.optional);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) return false;
  layout.plus = magic == kPe32PlusMagic;
  // The directory count sits at 92 in PE32 and at 108 in PE32+, where the stack and heap sizes
  // take 8 bytes each.
  const size_t countField = layout.optional + (layout.plus ? 108 : 92);
  layout.directories = countField + 4;
  if (countField + 4 > layout.optional + optionalSize) return false;
  layout.directoryCount = readDword(image, countField);
  // At least five directories are needed because entry 4 is read later; the whole table must fit
  // inside the optional header size the file header gives.
  if (layout.directoryCount <= kSecurityDirectory ||
      layout.directories + 8 * size_t(layout.directoryCount) > layout.optional + optionalSize)
    return false;
  layout.sectionAlignment = readDword(image, layout.optional + 32);
  layout.fileAlignment = readDword(image, layout.optional + 36);
  // Powers of two, the file's at most 64 KiB, as the loader demands.
  auto powerOfTwo = [](uint32_t value) { return value != 0 && (value & (value - 1)) == 0; };
  if (!powerOfTwo(layout.sectionAlignment) || !powerOfTwo(layout.fileAlignment) || layout.fileAlignment > 0x10000 ||
      layout.sectionAlignment < layout.fileAlignment)
    return false;
  const size_t table = layout.optional + optionalSize;
  // sectionCount is a 16-bit field, so sectionCount * 40 cannot overflow.
  if (!inRange(image, table, sectionCount * kSectionHeaderSize)) return false;
  layout.headersEnd = table + sectionCount * kSectionHeaderSize;
  layout.sections.clear();
  for (size_t i = 0; i < sectionCount; i++) {
    const size_t at = table + i * kSectionHeaderSize;
    Section s{at, readDword(image, at + 8), readDword(image, at + 12), readDword(image, at + 16),
              readDword(image, at + 20), readDword(image, at + 36)};
    // Only sections with raw bytes must lie in the file; uninitialized ones have rawSize 0.
    if (s.rawSize != 0 && !inRange(image, s.rawPointer, s.rawSize)) return false;
    layout.sections.push_back(s);
  }
  error.clear();
  return true;
}

// The index of the section holding the resource directory, or -1.
int resourceSection(const Bytes& image, const Layout& layout) {
  // Only a section starting exactly at the directory's RVA counts; a resource directory that
  // begins inside a section gives -1.
  const uint32_t rva = readDword(image, layout.directoryField(kResourceDirectory));
  if (rva == 0) return -1;
  for (size_t i = 0; i < layout.sections.size(); i++) {
    const Section& s = layout.sections[i];
    if (rva == s.virtualAddress) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

uint32_t imageChecksum(const Bytes& image, size_t checksumAt) {
  auto byteAt = [&](size_t i) -> uint32_t {
    // Reads past the end pad an odd-length image with 0, and the four checksum bytes count as 0,
    // so the result does not depend on the field's current value.
    if (i >= image.size() || (i >= checksumAt && i < checksumAt + 4)) return 0;
    return image[i];
  };
  uint64_t sum = 0;
  for (size_t i = 0; i < image.size(); i += 2) {
    sum += byteAt(i) | byteAt(i + 1) << 8;
    // Folding the carry back after each add keeps sum within 17 bits, e.g. 0xFFFF + 0x0002 =
    // 0x10001 folds to 0x0002.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  // After the loop sum can still be 0x10000; this fold turns it into 0x0001 before the length is
  // added.
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + image.size());
}

bool readImageResources(const Bytes& image, ResourceTree& tree, std::string& error) {
  Layout layout;
  if (!readLayout(image, layout, error)) return false;
  const int index = resourceSection(image, layout);
  if (index < 0) {
    error = "the program has no resource section";
    return false;
  }
  const Section& s = layout.sections[index];
  // Only min(rawSize, virtualSize) bytes are taken: file padding past the virtual size is left
  // out, and so is a virtual tail with no raw bytes.
  const Bytes section(image.begin() + s.rawPointer, image.begin() + s.rawPointer + std::min(s.rawSize, s.virtualSize));
  return tree.read(section, s.virtualAddress, error);
}

bool writeImageResources(Bytes& image, const ResourceTree& tree, std::string& error) {
  Layout layout;
  if (!readLayout(image, layout, error)) return false;
  const int index = resourceSection(image, layout);
  if (index < 0) {
    error = "the program has no resource section";
    return false;
  }
  // A nonzero certificate entry means the image is signed, and the signature covers the bytes that
  // are about to change.
  if (readDword(image, layout.directoryField(kSecurityDirectory)) != 0) {
    error = "the program is signed; change its resources first and sign the result";
    return false;
  }
  // The sections in file and memory order; the resources must come after
  // every section the code may refer to.
  std::vector<size_t> order(layout.sections.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return layout.sections[a].virtualAddress < layout.sections[b].virtualAddress;
  });
  // position is the resource section in memory order; after holds every section that comes later
  // in memory.
  const auto position = std::find(order.begin(), order.end(), static_cast<size_t>(index));
  std::vector<size_t> after(position + 1, order.end());
  uint32_t fileEnd = 0;
  // fileEnd is the end of the furthest raw data, compared with the file size below to find bytes
  // appended after the sections.
  for (const Section& s : layout.sections) fileEnd = std::max(fileEnd, s.rawPointer + s.rawSize);
  const Section old = layout.sections[index];
  for (size_t i : after) {
    const Section& s = layout.sections[i];
    // Every later section must be discardable and, when it has raw bytes, lie after the resource
    // section in the file, since it is copied after the new tree.
    if (!(s.characteristics & kDiscardable) || (s.rawSize != 0 && s.rawPointer < old.rawPointer)) {
      error = "a section the program uses follows its resources";
      return false;
    }
  }
  // Sections earlier in memory must end in the file at or before the resource section, because the
  // bytes up to old.rawPointer are copied as they are.
  for (auto i = order.begin(); i != position; ++i) {
    const Section& s = layout.sections[*i];
    if (s.rawSize != 0 && s.rawPointer + s.rawSize > old.rawPointer) {
      error = "the program's sections are not in file order";
      return false;
    }
  }
  // The headers are kept as they are, in front of the new section.
  if (old.rawPointer < layout.headersEnd) {
    error = "the resource section overlaps the program's headers";
    return false;
  }
  if (image.size() > fileEnd) {
    error = "the program carries data after its last section (an installer already?)";
    return false;
  }

  // The section keeps its RVA, so the tree is written for that address and only its size changes.
  Bytes resources = tree.write(old.virtualAddress);
  const uint32_t treeSize = static_cast<uint32_t>(resources.size());
  // For example, a 0x1234-byte tree with file alignment 0x200 takes 0x1400 raw bytes.
  const uint32_t rawSize = alignUp(static_cast<uint32_t>(resources.size()), layout.fileAlignment);
  resources.resize(rawSize, 0);
  // The sections behind the resources move with their contents; the data
  // directories that point into them move along.
  Bytes rebuilt(image.begin(), image.begin() + old.rawPointer);
  rebuilt.insert(rebuilt.end(), resources.begin(), resources.end());
  // A 0x1234-byte tree at 0x5000 with section alignment 0x1000 puts the next section at 0x7000.
  uint32_t nextAddress = alignUp(old.virtualAddress + treeSize, layout.sectionAlignment);
  std::vector<std::pair<Section, uint32_t>> moved;  // old section, new address
  for (size_t i : after) {
    Section s = layout.sections[i];
    moved.emplace_back(s, nextAddress);
    // A section without raw bytes gets a raw pointer of 0.
    const uint32_t rawPointer = s.rawSize != 0 ? static_cast<uint32_t>(rebuilt.size()) : 0;
    if (s.rawSize != 0) rebuilt.insert(rebuilt.end(), image.begin() + s.rawPointer, image.begin() + s.rawPointer + s.rawSize);
    writeDword(rebuilt, s.header + 12, nextAddress);
    writeDword(rebuilt, s.header + 20, rawPointer);
    // max(virtualSize, rawSize) is the extent a section takes in memory, so the next one cannot
    // overlap it.
    nextAddress = alignUp(nextAddress + std::max(s.virtualSize, s.rawSize), layout.sectionAlignment);
  }
  // Each directory whose old RVA fell inside a moved section shifts by that section's move; the
  // certificate entry is skipped because it holds a file offset and was checked to be 0 above.
  for (uint32_t d = 0; d < layout.directoryCount; d++) {
    if (d == kSecurityDirectory) continue;
    const uint32_t rva = readDword(rebuilt, layout.directoryField(d));
    for (const auto& move : moved) {
      const Section& s = move.first;
      if (rva >= s.virtualAddress && rva < s.virtualAddress + std::max(s.virtualSize, s.rawSize))
        writeDword(rebuilt, layout.directoryField(d), rva - s.virtualAddress + move.second);
    }
  }
  // The resource section's header gets the exact tree size as virtual size and the aligned size as
  // raw size; its address and raw pointer stay.
  writeDword(rebuilt, old.header + 8, treeSize);
  writeDword(rebuilt, old.header + 16, rawSize);
  writeDword(rebuilt, layout.directoryField(kResourceDirectory) + 4, treeSize);
  // SizeOfImage becomes the aligned end of the furthest section in memory, the resource section or
  // one of the moved ones.
  uint32_t imageEnd = alignUp(old.virtualAddress + treeSize, layout.sectionAlignment);
  for (const auto& move : moved)
    imageEnd = std::max(imageEnd, alignUp(move.second + std::max(move.first.virtualSize, move.first.rawSize),
                                          layout.sectionAlignment));
  writeDword(rebuilt, layout.sizeOfImageField(), imageEnd);
  const uint32_t initialized = readDword(rebuilt, layout.initializedDataField());
  // The initialized-data size changes by the difference in raw size; unsigned arithmetic makes a
  // smaller tree work as well.
  writeDword(rebuilt, layout.initializedDataField(), initialized - old.rawSize + rawSize);
  // The checksum comes last, over the final bytes, with its own field counted as 0.
  writeDword(rebuilt, layout.checksumField(), imageChecksum(rebuilt, layout.checksumField()));
  // image is replaced only here, so every earlier false leaves it unchanged.
  image.swap(rebuilt);
  error.clear();
  return true;
}
