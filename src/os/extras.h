// Platform services the extraction needs beyond os.h: renaming a file,
// security descriptors with the privileges behind them, alternate data
// streams, and putting raw file times back by name. The POSIX layer has no
// security descriptors and no streams; there the queries say so and the
// calls fail.
#pragma once

#include "common/types.h"
#include "os/os.h"

namespace os {

// Renames a file by its 8-bit names (MoveFileA on Windows).
bool moveFile(const char* from, const char* to);

// Whether files carry security descriptors and alternate data streams that
// the extraction can restore: the NT family only.
bool hasFileSecurity();
bool hasFileStreams();

// The volume of the current folder keeps named streams (NTFS does; FAT and
// Wine's folders do not, and Wine then takes "name:stream" as a plain name).
bool currentVolumeHasStreams();

// The parts of a security descriptor to set.
const uint32_t kOwnerSecurity = 0x01;
const uint32_t kGroupSecurity = 0x02;
const uint32_t kDaclSecurity = 0x04;
const uint32_t kSaclSecurity = 0x08;
// Sets the security of a file or folder from a self-relative descriptor; the
// wide name is used when it is given and not empty.
bool setFileSecurity(const char* name, const WideChar* wideName, uint32_t information, const void* descriptor);

// Enables the security and the restore privilege in the process token.
// `securityHeld` tells whether the security privilege (needed for the system
// access list) is now held. False when the token could not be opened.
bool enableSecurityPrivileges(bool* securityHeld);

// Opens a file or folder for writing (shared writing) and sets the times
// that are given. False when it cannot be opened or the times not set.
bool setTimesByName(const char* name, const WideChar* wideName, const FileTime* created, const FileTime* accessed,
                    const FileTime* modified);

}  // namespace os
