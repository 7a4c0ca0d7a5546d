/*
 * Holds the installer's one record and gives message texts from the loaded table, else built-in
 * ones.
 */
#include "app/installer.h"

#include "common/messages.h"
#include "frontend/message_table.h"

namespace {
Installer theInstaller;
}

Installer& installer() { return theInstaller; }

const char* messageText(int id) {
  if (theInstaller.messages != nullptr) return theInstaller.messages->text(id);
  return builtInMessage(id);
}
