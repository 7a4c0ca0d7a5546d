// Looking up files with the system's directory search: one path (findOne) or
// every entry that matches a mask (FileFinder).
#pragma once

#include "archive/time_record.h"
#include "common/types.h"
#include "os/os.h"

// One directory entry.
struct FoundFile {
  char name[kPathCapacity];     // the folder part of the mask, then the entry's name
  WideChar nameW[kPathCapacity];  // the same; empty when the name is plain ASCII
  uint64_t size;
  uint32_t attributes;
  uint32_t dosTime;  // from `modified`
  bool isFolder;
  TimeRecord modified, created, accessed;  // local time
  char shortName[32];                      // the 8.3 alias; empty when there is none
  os::FileTime rawCreated, rawAccessed, rawModified;  // as reported, for putting them back
  bool searchFailed;  // the search ended for a reason other than a missing entry or its end
};

// Looks up one path: false when it has wildcards or does not exist; otherwise
// fills `found`.
bool findOne(const char* name, const WideChar* nameW, FoundFile* found);

// Every entry that matches a mask, without "." and "..".
class FileFinder {
 public:
  FileFinder();
  ~FileFinder();

  FileFinder(const FileFinder&) = delete;
  FileFinder& operator=(const FileFinder&) = delete;

  // Starts over with a new mask. The 16-bit mask is `maskW` when given and
  // not empty, else `mask` converted through the ANSI code page.
  void setMask(const char* mask, const WideChar* maskW = nullptr);
  // The next matching entry; false at the end, on failure (see
  // `searchFailed`) and for an empty mask.
  bool next(FoundFile* found);
  // True until the first entry was delivered.
  bool first() const { return first_; }

 private:
  void closeSearch();

  char mask_[kPathCapacity];
  WideChar maskW_[kPathCapacity];
  bool first_;     // no entry was delivered yet
  bool finished_;  // the search ended; next() stays false until a new mask
  os::FindHandle searchHandle_;
};
