/*
 * Reads a file's security descriptor and its alternate data streams into ExtraBlocks. The path is
 * converted to wide units once and reused for every call. The descriptor read retries once when
 * the first buffer is too small. Streams are gathered by name through a callback, and each is then
 * opened by appending its name to the host path and read whole. The first stream that cannot be
 * read fails the call; blocks added before it stay in `blocks`.
 */
#include "cli/file_extras.h"

#include "os/file_metadata.h"
#include "os/os.h"

namespace {

struct StreamList {
  std::vector<std::u16string> names;
};

// This is the callback for os::listStreams. It copies each stream's name into the StreamList and
// ignores the size it is given.
void collectStream(void* context, const WideChar* name, uint64_t) {
  std::u16string text;
  for (; *name != 0; name++) text.push_back(static_cast<char16_t>(*name));
  static_cast<StreamList*>(context)->names.push_back(text);
}

std::vector<WideChar> wideOf(const std::u16string& text) {
  std::vector<WideChar> wide(text.begin(), text.end());
  wide.push_back(0);
  return wide;
}

bool readStream(const std::vector<WideChar>& path, std::vector<uint8_t>& data) {
  const os::FileHandle file = os::openFile("", path.data(), false, true);
  if (file == os::kInvalidFile) return false;
  // Bytes are appended in 64 KiB pieces until readFile returns zero or less.
  uint8_t buffer[65536];
  int got;
  while ((got = os::readFile(file, buffer, sizeof(buffer))) > 0) data.insert(data.end(), buffer, buffer + got);
  os::closeFile(file);
  // The result is true only when the loop ended at end of file (0), not on a negative read result.
  return got == 0;
}

}  // namespace

bool readFileExtras(const std::string& diskPath, bool acl, bool streams, bool withSystemList,
                    std::vector<ExtraBlock>& blocks, std::string& error) {
  blocks.clear();
  std::vector<WideChar> units(diskPath.size() + 2);
  if (!os::ansiToWide(diskPath.c_str(), units.data(), static_cast<int>(units.size()))) {
    error = diskPath + ": the name cannot be converted to Unicode";
    return false;
  }
  std::u16string host;
  for (const WideChar* unit = units.data(); *unit != 0; unit++) host.push_back(static_cast<char16_t>(*unit));

  if (acl) {
    std::vector<uint8_t> descriptor(4096);
    // The first try uses 4096 bytes. A returned length larger than that is taken as the size
    // needed, and the read is repeated once with exactly that size.
    uint32_t length = os::readSecurityDescriptor(units.data(), withSystemList, descriptor.data(),
                                                 static_cast<uint32_t>(descriptor.size()));
    if (length > descriptor.size()) {
      descriptor.resize(length);
      length = os::readSecurityDescriptor(units.data(), withSystemList, descriptor.data(), length);
    }
    // A zero length adds no ACL block and is not an error.
    if (length > 0 && length <= descriptor.size()) {
      descriptor.resize(length);
      blocks.push_back(ExtraBlock{"ACL", {}, descriptor});
    }
  }
  if (streams) {
    StreamList list;
    os::listStreams(units.data(), collectStream, &list);
    for (const std::u16string& name : list.names) {
      ExtraBlock block;
      block.type = "STM";
      for (char16_t unit : name) {
        // Each UTF-16 unit is stored low byte first.
        block.extraData.push_back(static_cast<uint8_t>(unit & 0xFF));
        block.extraData.push_back(static_cast<uint8_t>(unit >> 8));
      }
      // The stream's name, such as ":name:$DATA", is appended to the file path to open that
      // stream.
      if (!readStream(wideOf(host + name), block.data)) {
        error = diskPath + ": cannot read its stream " + std::string(name.begin(), name.end());
        return false;
      }
      blocks.push_back(block);
    }
  }
  return true;
}
