// Walks the block chain of an archive file ahead of the extraction, in
// silence: it never reports, asks or records a code, and stops at the first
// thing it does not expect (a head it cannot read, a size that does not
// move forward, an end block, the end of the file). The extraction's own
// reader stays the judge of every block; what the walk finds only tells a
// helper where the data of the coming file blocks lies and what it is.
// Headers must be stored as they are (not encrypted).
#pragma once

#include "archive/blocks.h"
#include "common/types.h"

class DiskFile;

// What the data of one file block is, as its header says.
struct ScannedFile {
  int64_t dataStart = 0;
  uint64_t packedSize = 0;
  uint64_t unpackedSize = 0;
  uint16_t flags = 0;
  uint8_t unpackVersion = 0;
  uint8_t method = 0;
};

class BlockChainScan {
 public:
  // `file` is open (best with errors unreported: a failed read then simply
  // ends the walk); the walk starts with the block at `position`.
  BlockChainScan(DiskFile& file, int64_t position);
  BlockChainScan(const BlockChainScan&) = delete;
  BlockChainScan& operator=(const BlockChainScan&) = delete;

  // The next file block of the chain; false at the end of what can be
  // walked.
  bool nextFile(ScannedFile* found);

 private:
  DiskFile& file_;
  int64_t position_;
  int64_t length_;
  // Large (its name fields): kept here rather than on the stack per block.
  FileBlock block_;
};
