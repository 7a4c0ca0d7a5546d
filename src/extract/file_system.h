// File-system operations by name, shared by the extraction and the script
// actions. Each takes the name in both forms: the 16-bit name is used on the
// NT family when it is given and not empty, the 8-bit name otherwise.
#pragma once

#include "common/types.h"
#include "os/os.h"

// Attributes of an existing path could be read.
bool fileExists(const char* name, const WideChar* nameW);
// The attributes, or os::kNoAttributes when they cannot be read.
uint32_t getAttributes(const char* name, const WideChar* nameW);
bool setAttributes(const char* name, const WideChar* nameW, uint32_t attributes);
// Attributes 0: removes read-only before a file is replaced or deleted.
bool clearAttributes(const char* name, const WideChar* nameW);
// Readable attributes with the folder bit.
bool isFolderAttributes(uint32_t attributes);
bool deleteFile(const char* name, const WideChar* nameW);
// The absolute form of `path` in `out` (kPathCapacity characters); the path
// itself when the system cannot make one. `out` may be `path`.
void fullPath(const char* path, char* out);

enum MakeFolderResult {
  kFolderCreated,        // made, and given the attributes
  kFolderParentMissing,  // a folder above it does not exist
  kFolderFailed,         // any other reason, for example it exists already
};
// Creates one folder and applies `attributes` to it.
MakeFolderResult makeFolder(const char* name, const WideChar* nameW, uint32_t attributes);
// Creates every folder that the path names, parents first, at each "\"; the
// whole path as well unless `excludeLast` or it ends in a separator.
// Failures (folders that exist, a bare drive) are ignored.
void makePath(const char* path, const WideChar* pathW, bool excludeLast);
