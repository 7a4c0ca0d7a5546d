// Feeds arbitrary bytes to what `vok sfx --icon --stub` reads from outside:
// as a program image, its resources are read and written back in place, and
// what was written must read back the same; as an icon file, its images are
// read. Nothing may be read or written outside a buffer, and a refusal must
// leave the image untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pe/icon_file.h"
#include "pe/pe_image.h"
#include "pe/resource_tree.h"

namespace {

void checkImage(const Bytes& original) {
  ResourceTree tree;
  std::string error;
  if (!readImageResources(original, tree, error)) return;
  Bytes image = original;
  Resource extra;
  extra.type = ResourceKey::id(kResourceVersion);
  extra.name = ResourceKey::id(1);
  extra.data.assign(100, 0x5A);
  tree.add(extra);
  if (!writeImageResources(image, tree, error)) {
    if (image != original) std::abort();
    return;
  }
  ResourceTree back;
  if (!readImageResources(image, back, error)) std::abort();
  if (back.resources().size() != tree.resources().size()) std::abort();
  if (back.find(kResourceVersion, 1) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes bytes(data, data + size);
  checkImage(bytes);
  std::vector<IconImage> images;
  std::string error;
  if (readIconFile(bytes, images, error)) {
    std::vector<uint16_t> ids(images.size(), 1);
    if (iconGroup(images, ids).size() != 6 + 14 * images.size()) std::abort();
  }
  return 0;
}
