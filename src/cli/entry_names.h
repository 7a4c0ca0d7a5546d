// The name fields of a stored file: its OEM code page name, and a Unicode
// form when the OEM name cannot give the name back.
#pragma once

#include <string>

#include "pack/archive_writer.h"

// Sets the names of `entry` from `archivePath` (the platform's narrow form,
// "\" separated). Of the two Unicode forms the shorter field is used: plain
// UTF-8, or the OEM name with the compact encoding behind it. False with a
// message in `error` when the name is too long for the archive.
bool setEntryNames(FileEntry& entry, const std::string& archivePath, std::string& error);
