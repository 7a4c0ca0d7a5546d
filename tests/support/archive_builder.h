// Short ways to sound archives for tests. For anything unusual (damaged
// headers, sub-blocks, times, encryption) use ArchiveWriter from
// pack/archive_writer.h directly: these helpers are thin wrappers over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/archive_writer.h"

struct StoredItem {
  std::string name;     // OEM name; a trailing "/" makes a directory entry
  std::string content;  // file contents, stored
};

// Marker, main block, optional "CMT" comment, the items stored, end block;
// `prefix` bytes of 0xCC in front stand for the self-extractor's image.
inline std::vector<uint8_t> storedArchive(const std::vector<StoredItem>& items, const std::string& comment = "",
                                          size_t prefix = 0, uint16_t mainFlags = 0) {
  ArchiveWriter writer;
  writer.junk(prefix);
  writer.marker();
  MainEntry main;
  main.flags = mainFlags;
  writer.mainBlock(main);
  if (!comment.empty()) writer.comment(comment);
  for (const StoredItem& item : items) {
    if (!item.name.empty() && item.name.back() == '/')
      writer.file(directoryEntry(item.name.substr(0, item.name.size() - 1)));
    else
      writer.file(storedFile(item.name, item.content));
  }
  writer.endBlock();
  return writer.bytes();
}

inline std::vector<uint8_t> bytesOfText(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}
