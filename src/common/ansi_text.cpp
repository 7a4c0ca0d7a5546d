/*
 * Builds the lead-byte table once per process and finds characters by stepping a whole character
 * at a time, so a trail byte equal to the sought character is never matched.
 */
#include "common/ansi_text.h"

#include "os/os.h"

namespace ansi_detail {

DbcsTable processTable;
bool processTableBuilt = false;

const DbcsTable& buildProcessTable() {
  buildDbcsTable(&processTable);
  processTableBuilt = true;
  return processTable;
}

}  // namespace ansi_detail

void buildDbcsTable(DbcsTable* table) {
  table->multiByte = os::ansiIsMultiByte();
  // With a single-byte code page every flag stays false.
  for (int b = 0; b < 256; b++) table->leadByte[b] = table->multiByte && os::isAnsiLeadByte(static_cast<uint8_t>(b));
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
