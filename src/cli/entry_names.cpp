/*
 * Sets a FileEntry's names from an archive path. The OEM conversion always becomes the narrow
 * name. A UTF-16 name is added only when that OEM name, converted back, does not give the same
 * path. When a Unicode name is kept, the field used is whichever is shorter: plain UTF-8, or the
 * OEM name plus one byte plus the compact encoding.
 */
#include "cli/entry_names.h"

#include <vector>

#include "common/types.h"
#include "os/os.h"
#include "pack/unicode_names.h"

namespace {

// The reader keeps at most 1023 bytes of a narrow name and 1023 units of a
// Unicode name, 1022 when it comes from UTF-8.
const size_t kLongestName = kPathCapacity - 1;
const size_t kLongestUtf8Name = kPathCapacity - 2;

}  // namespace

bool setEntryNames(FileEntry& entry, const std::string& archivePath, std::string& error) {
  // The buffer holds four bytes for each input byte, plus four, so the conversion has room to grow
  // and to end in a terminator.
  std::vector<char> oem(archivePath.size() * 4 + 4);
  os::ansiToOem(archivePath.c_str(), oem.data(), static_cast<int>(oem.size()));
  entry.name = oem.data();
  entry.unicodeName.clear();
  std::vector<char> back(oem.size() * 4 + 4);
  os::oemToAnsi(oem.data(), back.data(), static_cast<int>(back.size()));
  // This is the round trip. When OEM to ANSI gives back the exact path, the OEM name alone is
  // enough and no Unicode field is stored.
  const bool oemIsExact = archivePath == back.data();

  std::u16string wide;
  if (!oemIsExact) {
    std::vector<WideChar> units(archivePath.size() + 2);
    if (!os::ansiToWide(archivePath.c_str(), units.data(), static_cast<int>(units.size()))) {
      error = archivePath + ": the name cannot be converted to Unicode";
      return false;
    }
    for (const WideChar* unit = units.data(); *unit != 0; unit++) wide.push_back(static_cast<char16_t>(*unit));
  }
  // The OEM name is checked in both cases. When it is not exact, the UTF-16 unit count is checked
  // as well.
  const size_t length = oemIsExact ? entry.name.size() : wide.size();
  if (entry.name.size() > kLongestName || length > kLongestName) {
    error = archivePath + ": the name is longer than the archive can hold (" + std::to_string(kLongestName) + ")";
    return false;
  }
  if (oemIsExact) return true;

  entry.unicodeName = wide;
  const size_t utf8Length = utf16ToUtf8(wide).size();
  const size_t encodedLength = entry.name.size() + 1 + encodeUnicodeName(entry.name, wide).size();
  // UTF-8 is allowed only within the reader's tighter limit for names coming from UTF-8.
  const bool utf8Fits = wide.size() <= kLongestUtf8Name;
  // Example: a UTF-8 length of 20 against an OEM name of 10 plus 1 plus an encoding of 5, which is
  // 16, picks kEncoded. A tie also picks kEncoded.
  entry.unicodeForm = utf8Fits && utf8Length < encodedLength ? UnicodeForm::kUtf8 : UnicodeForm::kEncoded;
  return true;
}
