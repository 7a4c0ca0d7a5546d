/*
 * Checks a self-relative descriptor's layout from little-endian fields at fixed header offsets:
 * the revision byte at 0, the control word at 2, the owner and group SID offsets at 4 and 8, and
 * the SACL and DACL offsets at 12 and 16. sidFits and aclFits bound each structure that these
 * offsets point at against `size`.
 */
#include "extract/security_descriptor.h"

namespace {

const int kHeaderSize = 20;  // revision, padding, control, four offsets
const uint16_t kSelfRelative = 0x8000;
const uint16_t kDaclPresent = 0x0004;
const uint16_t kSaclPresent = 0x0010;
const int kSidFixedSize = 8;  // revision, count, 6-byte authority
const int kMaxSubAuthorities = 15;
const int kAclHeaderSize = 8;
const int kAceHeaderSize = 4;

uint16_t word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t dword(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// A SID at `offset`: 0 means none, which is allowed.
bool sidFits(const uint8_t* bytes, int size, uint32_t offset) {
  if (offset == 0) return true;
  // The caller has already ensured size is at least 20, so size - 8 cannot go below zero. This
  // test keeps the SID's fixed 8 bytes inside the buffer.
  if (offset < kHeaderSize || offset > static_cast<uint32_t>(size - kSidFixedSize)) return false;
  const uint8_t* sid = bytes + offset;
  if (sid[0] != 1 || sid[1] > kMaxSubAuthorities) return false;
  // Example: a SID at offset 20 with 2 sub-authorities needs 20 + 8 + 8 = 36 bytes.
  return offset + kSidFixedSize + 4u * sid[1] <= static_cast<uint32_t>(size);
}

// An access list at `offset` with every entry inside its stated size.
bool aclFits(const uint8_t* bytes, int size, uint32_t offset) {
  if (offset == 0) return true;
  if (offset < kHeaderSize || offset > static_cast<uint32_t>(size - kAclHeaderSize)) return false;
  const uint8_t* acl = bytes + offset;
  const uint32_t aclSize = word(acl + 2);
  const int aceCount = word(acl + 4);
  if (aclSize < kAclHeaderSize || offset + aclSize > static_cast<uint32_t>(size)) return false;
  uint32_t at = kAclHeaderSize;
  for (int i = 0; i < aceCount; i++) {
    // Each entry's size word sits at byte 2 of its header. Because sizes below 4 are rejected, the
    // walk always moves forward and stays inside aclSize.
    if (at + kAceHeaderSize > aclSize) return false;
    const uint32_t aceSize = word(acl + at + 2);
    if (aceSize < kAceHeaderSize || at + aceSize > aclSize) return false;
    at += aceSize;
  }
  return true;
}

}  // namespace

bool isSelfRelativeDescriptor(const uint8_t* bytes, int size) {
  if (bytes == nullptr || size < kHeaderSize) return false;
  if (bytes[0] != 1) return false;
  const uint16_t control = word(bytes + 2);
  if ((control & kSelfRelative) == 0) return false;
  if (!sidFits(bytes, size, dword(bytes + 4)) || !sidFits(bytes, size, dword(bytes + 8))) return false;
  // The SACL and DACL offsets are checked only when the control word marks them as present.
  if ((control & kSaclPresent) != 0 && !aclFits(bytes, size, dword(bytes + 12))) return false;
  if ((control & kDaclPresent) != 0 && !aclFits(bytes, size, dword(bytes + 16))) return false;
  return true;
}
