// Creating the output file of an archive entry when something may already
// stand under its name: a file that only holds the name as its short (8.3)
// alias is moved aside for a moment, a real existing file is asked about
// through the replace prompt, and a rename is followed.
#pragma once

#include "common/types.h"

class DiskFile;

// Creates `outputFile` under `name` (8-bit, kPathCapacity characters, in and
// out: a rename writes the new path here) and `wideName` (may be null;
// emptied by a rename). Without an output file (a folder entry) it only
// deletes a file that stands in the way, after the user's consent. `refused`
// is set when the user declined to replace an existing file. A Cancel at the
// prompt ends the process with the user-break code.
// With `replacing` given, an existing file the user agreed to replace is
// kept for now: the output is created under a random name beside it and
// `replacing` set; putInPlace puts it there once its data proved sound, and
// a failed one is deleted like any unfinished output, the old file intact.
bool createDestination(DiskFile* outputFile, char* name, uint32_t dosTime, uint64_t size, bool* refused,
                       WideChar* wideName, bool* replacing = nullptr);

// Closes an output made beside `name` by createDestination and renames it
// over `name`; when that fails the new file is deleted and false returned.
bool putInPlace(DiskFile& output, const char* name, const WideChar* wideName);

// Makes room for `name` when it equals the short alias of an existing file
// with a different long name: true when it did. Systems without short
// names never need it.
bool freeShortName(const char* name, const WideChar* wideName);
