// How the native build hands names to the system: UTF-8, with "\" (the
// archive's and the installer's separator) turned into "/".
#pragma once

#include <errno.h>

#include "os/os.h"

namespace os {

const int kSystemNameCapacity = 4 * kPathCapacity;

// The wide name in UTF-8 when it is given, not empty and convertible, else the narrow
// name, copied into `buffer` (kSystemNameCapacity bytes) with separators
// turned into "/". A name that does not fit gives an empty text, which every
// call refuses.
const char* systemName(const char* name, const WideChar* wideName, char* buffer);

// errno value of a directory search that has no more entries.
const int kNoMoreFilesError = ENODATA;

// A name ready for the *at() calls: the folder it lies in and its last
// component. While links are confined (followLinksUnderCurrentFolder(false))
// a relative name is walked from the current folder one folder at a time,
// each opened without following a link, so a planted link can neither lead
// the walk out of the current folder nor be written through; `noFollow()`
// then gives the flags that keep the last component from being followed.
// Otherwise the folder is AT_FDCWD and the leaf the whole name, as the plain
// calls would take it.
//
// A path made with kReuseFolder (the creation of a new file) may take its
// folder from the previous such path: a run of files created in one folder
// walks to it once. Every other confined walk (a lookup, a new folder, a
// rename, a delete) and every change of confinement forgets that folder, so
// it serves only creations that follow one another with nothing of ours
// changing names in between. The folder stays the one walked without
// following links, whatever is renamed or planted afterwards.
class SystemPath {
 public:
  enum FolderUse { kWalkFolder, kReuseFolder };
  SystemPath(const char* name, const WideChar* wideName, FolderUse use = kWalkFolder);
  ~SystemPath();
  SystemPath(const SystemPath&) = delete;
  SystemPath& operator=(const SystemPath&) = delete;

  // False when the folder could not be reached; errno tells why (ELOOP or
  // ENOTDIR for a link on the way, ENOENT for a missing folder).
  bool ok() const { return ok_; }
  int folder() const { return folder_; }
  const char* leaf() const { return leaf_; }
  bool confined() const { return confined_; }
  // O_NOFOLLOW while confined, else 0.
  int openFlag() const;
  // AT_SYMLINK_NOFOLLOW while confined, else 0.
  int atFlag() const;
  // Forgets the folder kept for kReuseFolder paths (after a failure in it).
  static void forgetReusedFolder();
  // The folder is the one kept for kReuseFolder paths.
  bool inKeptFolder() const { return folderShared_; }
  // The permissions a file created with mode 0666 gets in the kept folder,
  // once one such file was looked at; -1 before. They follow from the
  // folder (its default access list, else the umask), so every such file
  // of the folder gets the same; they are forgotten with the folder.
  static int keptFolderNewFileMode();
  static void setKeptFolderNewFileMode(int mode);

 private:
  // Walks the folders of buffer_ from the current folder; false (errno set)
  // when one cannot be entered.
  bool walkFolders();
  char buffer_[kSystemNameCapacity];
  const char* leaf_;
  int folder_;
  bool ok_;
  bool confined_;
  // The folder belongs to the kept folder of kReuseFolder paths.
  bool folderShared_;
};

}  // namespace os
