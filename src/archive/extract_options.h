// The settings of one extraction run.
#pragma once

#include "common/text_list.h"

struct ExtractOptions {
  char command = 'X';  // extract with full paths
  TextList fileMasks;
  TextList archiveNames;
  char password[kPasswordCapacity] = {};
  bool restoreSecurity = true;
};
