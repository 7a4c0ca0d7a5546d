// Metadata that named sub-blocks carry for the file or folder extracted
// right before them: "ACL" a security descriptor, "STM" an alternate data
// stream. Only the NT family has either; elsewhere they are skipped.
#pragma once

#include "archive/extract_options.h"
#include "common/types.h"

class ArchiveReader;

// The sub-block the reader has just read applies to `name` / `nameW` (null
// or empty: the 8-bit name).
void applySubBlock(const ExtractOptions& options, ArchiveReader& reader, const char* name, const WideChar* nameW);

void applySecurity(ArchiveReader& reader, const char* name, const WideChar* nameW);
void restoreStream(ArchiveReader& reader, const char* name, const WideChar* nameW);
// Asks for the security and restore privileges, at most once per process.
void enablePrivileges();
// The security privilege was granted: the system access list is restored too.
bool securityPrivilegeHeld();
