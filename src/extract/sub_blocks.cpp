#include "extract/sub_blocks.h"

#include "archive/archive_reader.h"
#include "archive/disk_file.h"
#include "archive/encodings.h"
#include "common/dyn_array.h"
#include "common/error_state.h"
#include "common/strings.h"
#include "extract/file_finder.h"
#include "extract/file_system.h"
#include "extract/security_descriptor.h"
#include "extract/stream_names.h"
#include "os/extras.h"

namespace {

// The message of a descriptor that could not be set; the string table has
// no text for it, so normally nothing is shown.
const int kMsgCannotSetSecurity = 996;

// Process-wide: the privileges are asked for once.
bool privilegesTried = false;
bool securityHeld = false;

bool hasWide(const WideChar* nameW) { return nameW != nullptr && nameW[0] != 0; }

}  // namespace

void applySubBlock(const ExtractOptions& options, ArchiveReader& reader, const char* name, const WideChar* nameW) {
  const bool security = equalText(reader.subBlock.fileName, "ACL") == 0;
  const bool stream = equalText(reader.subBlock.fileName, "STM") == 0;
  if (security && options.restoreSecurity && os::hasFileSecurity()) applySecurity(reader, name, nameW);
  else if (stream && os::hasFileStreams()) restoreStream(reader, name, nameW);
  else if (security || stream) checkSubBlock(reader);
}

void checkSubBlock(ArchiveReader& reader) {
  const bool security = equalText(reader.subBlock.fileName, "ACL") == 0;
  const bool stream = equalText(reader.subBlock.fileName, "STM") == 0;
  // Damaged data is reported whether or not this system has a use for it.
  if (security || stream) reader.readSubBlockData(nullptr, nullptr);
}

void enablePrivileges() {
  if (privilegesTried) return;
  privilegesTried = true;
  os::enableSecurityPrivileges(&securityHeld);
}

void applySecurity(ArchiveReader& reader, const char* name, const WideChar* nameW) {
  if (!os::hasFileSecurity()) return;
  DynArray<uint8_t> descriptor;
  if (!reader.readSubBlockData(&descriptor, nullptr)) return;
  enablePrivileges();
  uint32_t information = os::kOwnerSecurity | os::kGroupSecurity | os::kDaclSecurity;
  if (securityHeld) information |= os::kSaclSecurity;
  // The system reads the descriptor by the offsets inside it; one that
  // points outside the unpacked bytes is not handed over.
  const bool set = isSelfRelativeDescriptor(descriptor.data(), descriptor.size()) &&
                   os::setFileSecurity(name, hasWide(nameW) ? nameW : nullptr, information, descriptor.data());
  if (!set) {
    reportError(kMsgCannotSetSecurity, name);
    errorState().setCode(kExitWarning);
  }
}

void restoreStream(ArchiveReader& reader, const char* name, const WideChar* nameW) {
  if (!os::hasFileStreams()) return;
  // The host in 16 bits; a one-character name would read as a drive.
  WideChar path[kPathCapacity];
  int hostLength = 0;
  {
    WideChar host[kPathCapacity];
    if (hasWide(nameW)) {
      copyTextMax(host, nameW, kPathCapacity);
    } else if (!ansiToWide(name, host, kPathCapacity)) {
      return;
    }
    path[0] = 0;
    if (wideLength(host) == 1) {
      path[0] = '.';
      path[1] = '\\';
      path[2] = 0;
    }
    const int prefix = wideLength(path);
    copyTextMax(path + prefix, host, kPathCapacity - prefix);
    hostLength = wideLength(path);
  }

  const DynArray<uint8_t>& extra = reader.subBlock.extraData;
  const int count = extra.size() / 2;
  // The whole stream path must fit the name buffers, terminator included.
  if (hostLength + count > kPathCapacity - 1) {
    errorState().setCode(kExitDamaged);
    return;
  }
  WideChar stream[kPathCapacity];
  bytesToWide(extra.data(), stream, count);
  stream[count] = 0;
  if (!isSafeStreamName(stream, wideLength(stream))) {
    errorState().setCode(kExitDamaged);
    return;
  }
  wideAppend(path, stream);

  FoundFile found;
  const bool hostFound = findOne(name, hasWide(nameW) ? nameW : nullptr, &found);
  const bool readOnly = hostFound && (found.attributes & os::kAttributeReadOnly) != 0;
  if (readOnly) setAttributes(name, nameW, found.attributes & ~os::kAttributeReadOnly);

  char path8[kPathCapacity];
  if (!wideToAnsi(path, path8, kPathCapacity)) path8[0] = 0;
  {
    DiskFile streamFile;
    if (streamFile.createReported(path8, path) && reader.readSubBlockData(nullptr, &streamFile))
      streamFile.close();
    // A stream whose data could not be unpacked is still open here and is
    // deleted with its DiskFile.
  }

  if (hostFound) os::setTimesByName(name, nameW, &found.rawCreated, &found.rawAccessed, &found.rawModified);
  if (readOnly) setAttributes(name, nameW, found.attributes);
}
