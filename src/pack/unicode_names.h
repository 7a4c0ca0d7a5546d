// The two forms in which a file block carries a Unicode name besides its OEM
// name: plain UTF-8, or the compact encoding relative to the OEM name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// UTF-8 bytes of UTF-16 text; a surrogate pair becomes one four-byte
// sequence, a lone surrogate its three-byte form.
std::string utf16ToUtf8(const std::u16string& text);

// UTF-16 of UTF-8 text; each ill-formed byte becomes U+FFFD.
std::u16string utf8ToUtf16(const std::string& text);

// UTF-16LE bytes of the text, no terminator.
std::vector<uint8_t> utf16LeBytes(const std::u16string& text);

// The bytes that follow the zero byte after the OEM name: `name` encoded
// against `oemName` in the shortest form that decodes back to it exactly.
// Units are taken one by one (low byte, low byte under the common high
// byte, or both bytes) or copied in runs of 2 to 129 from the OEM name at
// the same position, plainly or with a constant added to the low byte under
// the common high byte. The common high byte is chosen to give the shortest
// result. A name of zero units still gets its high byte.
std::vector<uint8_t> encodeUnicodeName(const std::string& oemName, const std::u16string& name);
