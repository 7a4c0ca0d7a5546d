#include "app/string_table_source.h"

#include <windows.h>

#include "app/installer.h"
#include "common/memory.h"

void StringTableSource::loadString(int id, char* buffer, int capacity) {
  if (capacity <= 0) return;
  buffer[0] = 0;
  // The id is a 16-bit resource number; anything else has no string.
  if (id < 0 || id > 0xFFFF) return;
  if (LoadStringA(installer().instance, static_cast<UINT>(id), buffer, capacity) <= 0) buffer[0] = 0;
}

MessageTable* loadInstallerMessages(const char* modulePath) {
  // Placement on the process heap: a plain new may not return null.
  void* sourceMemory = allocate(sizeof(StringTableSource));
  void* tableMemory = allocate(sizeof(MessageTable));
  if (sourceMemory == nullptr || tableMemory == nullptr) {
    release(sourceMemory);
    release(tableMemory);
    return nullptr;
  }
  StringTableSource* source = new (sourceMemory) StringTableSource;
  MessageTable* table = new (tableMemory) MessageTable;
  table->setSource(source);
  const bool hasRtlDialog = FindResourceA(installer().instance, "RTL", reinterpret_cast<LPCSTR>(RT_DIALOG)) != nullptr;
  table->load(modulePath, hasRtlDialog);
  return table;
}
