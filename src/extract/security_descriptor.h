// A security descriptor as an "ACL" sub-block stores it: the self-relative
// form, whose owner, group and access lists are found by offsets inside the
// same bytes. The system reads it without knowing its length, so it is
// checked against the bytes that were unpacked before it is handed over.
#pragma once

#include "common/types.h"

// Every part the descriptor points at (SIDs, access lists and their
// entries) lies within `size` bytes, and the header says self-relative.
bool isSelfRelativeDescriptor(const uint8_t* bytes, int size);
