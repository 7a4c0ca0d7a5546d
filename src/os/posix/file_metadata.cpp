/*
 * POSIX keeps neither descriptors nor streams, so each call here reports none and callers skip
 * both.
 */
#include "os/file_metadata.h"

namespace os {

uint32_t readSecurityDescriptor(const WideChar*, bool, uint8_t*, uint32_t) { return 0; }

bool enableSecurityReading() { return false; }

bool listStreams(const WideChar*, StreamVisitor, void*) { return false; }

}  // namespace os
