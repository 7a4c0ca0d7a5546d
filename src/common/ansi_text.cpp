#include "common/ansi_text.h"

#include "os/os.h"

namespace {

// Plain data, filled on first use: the stub has no run-time initialisation of
// globals.
DbcsTable processTable;
bool processTableBuilt = false;

}  // namespace

void buildDbcsTable(DbcsTable* table) {
  table->multiByte = os::ansiIsMultiByte();
  for (int b = 0; b < 256; b++) table->leadByte[b] = table->multiByte && os::isAnsiLeadByte(static_cast<uint8_t>(b));
}

const DbcsTable& dbcsTable() {
  if (!processTableBuilt) {
    buildDbcsTable(&processTable);
    processTableBuilt = true;
  }
  return processTable;
}

const char* nextChar(const DbcsTable& table, const char* text) {
  if (table.multiByte && table.leadByte[static_cast<uint8_t>(*text)] && text[1] != 0) return text + 2;
  return text + 1;
}

const char* findChar(const DbcsTable& table, const char* text, char character) {
  for (const char* p = text; *p != 0; p = nextChar(table, p))
    if (*p == character) return p;
  return nullptr;
}

const char* findLastChar(const DbcsTable& table, const char* text, char character) {
  const char* found = nullptr;
  for (const char* p = text; *p != 0; p = nextChar(table, p))
    if (*p == character) found = p;
  return found;
}
