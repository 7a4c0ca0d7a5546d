// Stepping through 8-bit text in the ANSI code page. In a double-byte code
// page the second byte of a character can look like a separator or a dot,
// so narrow names are walked a whole character at a time.
#pragma once

#include "common/types.h"

// Lead-byte flags of the ANSI code page. When `multiByte` is false every
// narrow-string routine works byte by byte.
struct DbcsTable {
  bool leadByte[256];
  bool multiByte;
};

// The process-wide table, built from the system on first use and never
// changed afterwards. Inline, as is nextChar: path routines step through
// every name a character at a time.
namespace ansi_detail {
// Plain data, filled on first use: the stub has no run-time initialisation
// of globals.
extern DbcsTable processTable;
extern bool processTableBuilt;
const DbcsTable& buildProcessTable();
}  // namespace ansi_detail

inline const DbcsTable& dbcsTable() {
  return ansi_detail::processTableBuilt ? ansi_detail::processTable : ansi_detail::buildProcessTable();
}
// Builds a table from the system's answers; exposed so that tests can build
// their own tables for double-byte code pages.
void buildDbcsTable(DbcsTable* table);

// The next character: two bytes on for a lead byte, one otherwise. A lead
// byte right before the terminator steps only onto the terminator.
inline const char* nextChar(const DbcsTable& table, const char* text) {
  if (table.multiByte && table.leadByte[static_cast<uint8_t>(*text)] && text[1] != 0) return text + 2;
  return text + 1;
}
// First / last occurrence of `character`, never inside a double-byte
// character and never the terminator; null when absent.
const char* findChar(const DbcsTable& table, const char* text, char character);
const char* findLastChar(const DbcsTable& table, const char* text, char character);
