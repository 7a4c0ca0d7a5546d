// Setting the data path up for one item of the archive (a file's data or a
// sub-block's) from its header: the one place that knows which header
// fields the data path needs.
#pragma once

#include "common/types.h"

class UnpackIO;
struct FileBlock;

// The counts and CRCs from the start, `packedSize` bytes of the first part
// to read, whether the item continues in the next volume, and decryption
// with `password` when the item is encrypted. Source, output and modes stay
// the caller's.
void startItemData(UnpackIO& io, const FileBlock& header, uint64_t packedSize, const char* password);
