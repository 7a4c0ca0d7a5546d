// Metadata that named sub-blocks carry for the file or folder extracted
// right before them: "ACL" a security descriptor, "STM" an alternate data
// stream. Only the NT family has either; elsewhere, and where security is not
// restored, their data is only checked against its CRC.
#pragma once

#include "archive/extract_options.h"
#include "common/types.h"

class ArchiveReader;

// The sub-block the reader has just read applies to `name` / `nameW` (null
// or empty: the 8-bit name).
void applySubBlock(const ExtractOptions& options, ArchiveReader& reader, const char* name, const WideChar* nameW);
// Checks the data CRC of an "ACL" or "STM" sub-block without applying it (a
// failure is damaged data, code 3); other sub-blocks are left alone.
void checkSubBlock(ArchiveReader& reader);

void applySecurity(ArchiveReader& reader, const char* name, const WideChar* nameW);
void restoreStream(ArchiveReader& reader, const char* name, const WideChar* nameW);
// Asks for the security and restore privileges, at most once per process.
void enablePrivileges();
