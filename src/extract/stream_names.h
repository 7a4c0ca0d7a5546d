// The name of an alternate data stream as an archive stores it, before it
// is appended to the path of the file it belongs to.
#pragma once

#include "common/types.h"

// True for ":name" and ":name:$DATA" (the type in any case), where name is
// not empty and holds no separator ("\" or "/"), no colon and no control
// character. `units` is the stored name up to its first zero unit. Anything
// else could name another file, the file's own contents ("::$DATA") or a
// folder's index, and is refused.
bool isSafeStreamName(const WideChar* units, int count);
