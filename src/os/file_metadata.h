// What the packer can store of a file besides its data: its security
// descriptor and its alternate data streams. Only Windows has them; on
// other systems both calls report nothing.
#pragma once

#include "common/types.h"

namespace os {

// The self-relative security descriptor of a file or folder: owner, group
// and access list, and the system access list when `withSystemList` (that
// needs the security privilege). Returns its length in bytes; when that is
// more than `capacity`, nothing was written and the caller asks again with
// a larger buffer. 0 when there is none or it cannot be read.
uint32_t readSecurityDescriptor(const WideChar* name, bool withSystemList, uint8_t* buffer, uint32_t capacity);

// Enables the privilege that reading system access lists needs; true when
// the process holds it.
bool enableSecurityReading();

// Calls `visit` for each named data stream of a file or folder with its
// name as the system gives it (":name:$DATA") and its size. False when the
// streams cannot be listed (no such system call, or no such file).
typedef void (*StreamVisitor)(void* context, const WideChar* streamName, uint64_t size);
bool listStreams(const WideChar* name, StreamVisitor visit, void* context);

}  // namespace os
