// What an archive may cost, whoever made it. The rule: listing, testing or
// extracting an archive of N bytes takes time in proportion to N plus the
// unpacked sizes its entries declare, and memory bounded by a fixed sum,
// whatever the archive holds: the decoder's 4 MB window, one PPMd arena (at
// most 256 MB, as a block header asks), the pending filter queue
// (kMaxPendingFilters entries of at most about 8 KB each) and the sub-block
// data held in memory (kMaxHeldSubBlockData). A packed sub-block read while
// a file is being extracted has a decoder of its own beside the file's.
//
// The limits that keep the decoders inside the rule live here. An archive
// that reaches one is damaged data: the item's decoding ends and its CRC
// check reports it (code 3).
#pragma once

#include "common/types.h"

// Filter regions waiting in the window to be written. A compressor places
// each record just before its region and filters blocks of kilobytes (an
// executable's code, a table of samples), so a real stream has a few regions
// pending at a time; the 4 MB window holds at most a few hundred such blocks.
// 8,192 allows one region per 512 bytes of the whole window.
const int kMaxPendingFilters = 8192;

// Work of the filter machine per file, in units of one interpreted
// instruction or one byte a standard filter or a block copy handles: a base
// for a program's fixed costs plus an allowance per declared unpacked byte.
// A filter handles each byte of its block once, natively (a standard filter:
// one unit per byte, plus one for the copy into the machine) or with a few
// instructions, so valid streams stay far below 16 units per byte. The base
// is paid per file, so it is kept small: a solid stream of tiny files costs
// a few hundred units per archive byte at most. Past the allowance the file
// is damaged data.
const uint64_t kFilterWorkBase = 1 << 14;
const uint64_t kFilterWorkPerByte = 16;

// Sub-block data unpacked into memory: the archive comment (the installer's
// script, whose texts and license run to tens of kilobytes) and security
// descriptors (at most 64 KB of access lists). A declared size above this
// is a damaged comment or descriptor.
const uint32_t kMaxHeldSubBlockData = 4 << 20;
