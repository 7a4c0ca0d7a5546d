/*
 * Parses an .ico file into IconImage records and builds the icon group resource that lists those
 * images under resource numbers. readIconFile checks the 6-byte directory (reserved word 0, type
 * 1, a count above 0), then walks the 16-byte entries, copying each image's bytes and accepting
 * only a 40-byte bitmap header or a PNG signature. iconGroup writes the same directory back, but
 * with 14-byte entries: the file offset is dropped and a 16-bit resource number takes its place,
 * so `ids` is read in step with `images`.
 */
#include "pe/icon_file.h"

namespace {

const size_t kDirectorySize = 6;
const size_t kFileEntrySize = 16;
const uint16_t kIconType = 1;
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const uint32_t kBitmapHeaderSize = 40;

bool isPng(const Bytes& data) {
  if (data.size() < sizeof(kPngSignature)) return false;
  for (size_t i = 0; i < sizeof(kPngSignature); i++)
    if (data[i] != kPngSignature[i]) return false;
  return true;
}

}  // namespace

bool readIconFile(const Bytes& file, std::vector<IconImage>& images, std::string& error) {
  images.clear();
  error = "not an icon file (.ico)";
  // The error is set before the first check so every early false carries a reason; only the
  // empty-count case replaces it.
  if (!inRange(file, 0, kDirectorySize) || readWord(file, 0) != 0 || readWord(file, 2) != kIconType) return false;
  const size_t count = readWord(file, 4);
  if (count == 0) {
    error = "the icon file holds no image";
    return false;
  }
  // count comes from a 16-bit field, so count * 16 stays small and cannot overflow before the
  // range check.
  if (!inRange(file, kDirectorySize, count * kFileEntrySize)) return false;
  for (size_t i = 0; i < count; i++) {
    const size_t entry = kDirectorySize + i * kFileEntrySize;
    IconImage image;
    image.width = file[entry];
    image.height = file[entry + 1];
    image.colourCount = file[entry + 2];
    image.planes = readWord(file, entry + 4);
    image.bitCount = readWord(file, entry + 6);
    const uint32_t size = readDword(file, entry + 8);
    const uint32_t offset = readDword(file, entry + 12);
    // inRange tests offset and size apart, so offset + size cannot wrap; a zero size is refused
    // because an empty image fits neither format.
    if (size == 0 || !inRange(file, offset, size)) {
      error = "the icon file is damaged: image " + std::to_string(i + 1) + " lies outside it";
      return false;
    }
    image.data.assign(file.begin() + offset, file.begin() + offset + size);
    // A bitmap image begins with its header size, so the first dword must be 40 and the image must
    // be at least that long.
    const bool bitmap = size >= kBitmapHeaderSize && readDword(image.data, 0) == kBitmapHeaderSize;
    if (!bitmap && !isPng(image.data)) {
      error = "the icon file is damaged: image " + std::to_string(i + 1) + " is neither a bitmap nor a PNG";
      return false;
    }
    images.push_back(std::move(image));
  }
  error.clear();
  return true;
}

Bytes iconGroup(const std::vector<IconImage>& images, const std::vector<uint16_t>& ids) {
  Bytes out;
  appendWord(out, 0);
  appendWord(out, kIconType);
  appendWord(out, static_cast<uint16_t>(images.size()));
  for (size_t i = 0; i < images.size(); i++) {
    const IconImage& image = images[i];
    out.push_back(image.width);
    out.push_back(image.height);
    out.push_back(image.colourCount);
    // The reserved byte is written as 0, whatever the file held.
    out.push_back(0);
    appendWord(out, image.planes);
    appendWord(out, image.bitCount);
    appendDword(out, static_cast<uint32_t>(image.data.size()));
    appendWord(out, ids[i]);
  }
  return out;
}
