// The fixed fields of a file block or sub-block after its head, up to the
// name: sizes, host, CRC, time, version, method, name length, attributes and
// the high size words. The archive reader and the silent block-chain scan
// read them the same way.
#pragma once

#include "archive/blocks.h"

class HeaderBuffer;

// Reads the fields into `block` and derives the full sizes (an unpacked
// size the archiver did not know becomes "very large"). `block.flags` must
// already hold the block's flags. Fields beyond what was read come out as
// zero and mark the buffer overrun.
void readFileBlockFields(HeaderBuffer& header, FileBlock& block);
