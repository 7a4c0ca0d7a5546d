// The English messages of the installer come from the string table of its
// own module; the message table translates them.
#pragma once

#include "frontend/message_table.h"

class StringTableSource : public MessageSource {
 public:
  void loadString(int id, char* buffer, int capacity) override;
};

// Builds the installer's message table over the string table, with the
// messages block of the program's file `modulePath` (a full path) and the
// layout switch of the "RTL" dialog resource. Lives until exit; null only
// when memory is short, and messageText() then gives the built-in texts.
MessageTable* loadInstallerMessages(const char* modulePath);
