// Unpacks the data area of a sub-block through a configured UnpackIO.
#pragma once

class UnpackIO;
struct FileBlock;

// Stored data is copied; packed data needs the LZ decoder of the 2.9 method
// with a fresh window of its own (never solid). Damaged data shows in the
// CRC of what `io` received.
void unpackSubBlock(UnpackIO& io, const FileBlock& block);
