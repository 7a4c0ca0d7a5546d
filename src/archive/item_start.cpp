#include "archive/item_start.h"

#include "archive/blocks.h"
#include "unpack/unpack_io.h"

namespace {

// Items of this unpack version and later derive their key the newer way.
const int kNewKeySchemeVersion = 36;

}  // namespace

void startItemData(UnpackIO& io, const FileBlock& header, uint64_t packedSize, const char* password) {
  io.startItem(static_cast<int64_t>(packedSize), (header.flags & kFileSplitAfter) != 0);
  if ((header.flags & kFileEncrypted) == 0) {
    io.setDecryption(0, nullptr, nullptr, false);
    return;
  }
  io.setDecryption(header.unpackVersion, password, (header.flags & kFileSalt) != 0 ? header.salt : nullptr,
                   header.unpackVersion >= kNewKeySchemeVersion);
}
