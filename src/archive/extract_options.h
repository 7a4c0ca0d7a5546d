// The settings of one extraction run.
#pragma once

#include "common/memory.h"
#include "common/secrets.h"
#include "common/text_list.h"

struct ExtractOptions {
  ExtractOptions() = default;
  ~ExtractOptions() { wipeMemory(password, sizeof(password)); }
  ExtractOptions(const ExtractOptions&) = delete;
  ExtractOptions& operator=(const ExtractOptions&) = delete;

  char command = 'X';  // extract with full paths
  TextList fileMasks;
  TextList archiveNames;
  char password[kPasswordCapacity] = {};
  ScopedSecret passwordSecret{password, sizeof(password)};
  bool restoreSecurity = true;
  // Called with each selected entry's destination (8-bit, and 16-bit when
  // not empty; kPathCapacity characters each) before anything is made under
  // it, to change names the system cannot create as files. Null: the names
  // stay as the archive gives them.
  void (*adjustNames)(char* name8, WideChar* nameW) = nullptr;
};
