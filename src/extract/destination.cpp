#include "extract/destination.h"

#include "archive/disk_file.h"
#include "common/error_state.h"
#include "common/front_end.h"
#include "common/path_names.h"
#include "common/strings.h"
#include "extract/file_finder.h"
#include "extract/file_system.h"
#include "os/extras.h"

namespace {

const int kTemporaryNumberStep = 123;
const int kTemporaryNumberLimit = 10000;
// Names tried for a replacement before giving up: each is random, so a
// second clash means someone is creating names in the folder as we do.
const int kReplacementTries = 8;
const int kRandomNameBytes = 6;

// Replaces the last component of `path` (kPathCapacity) by `component`.
void replaceName(char* path, const char* component) {
  char* name = nameOf(path);
  *name = 0;
  appendTextMax(path, component, kPathCapacity);
}

// The answer of the replace prompt for `name`. Without a front end, or with
// an answer that is none of the four letters, the existing file is kept.
int askAboutExisting(char* name, uint64_t size, uint32_t dosTime) {
  FrontEnd* ui = frontEnd();
  if (ui == nullptr) return kReplaceNo;
  const int answer = ui->askReplace(name, static_cast<uint32_t>(size), dosTime);
  switch (answer) {
    case kReplaceYes:
    case kReplaceNo:
    case kReplaceRenamed:
    case kReplaceCancel:
      return answer;
    default:
      return kReplaceNo;
  }
}

// Follows a rename answer: a bare name replaces the last component, a path
// replaces the whole name. The typed text is made safe like an archived
// path, so a rename cannot lead outside the destination folder either.
void applyRename(char* name, const char* typed) {
  char safe[kPathCapacity];
  safePath(typed, safe);
  if (nameOf(safe) == safe) replaceName(name, safe);
  else copyTextMax(name, safe, kPathCapacity);
}

// "~vok", twelve hex digits from the system's random source and ".tmp":
// nobody can tell the name in advance to plant something under it.
bool randomComponent(char* component) {
  uint8_t bytes[kRandomNameBytes];
  if (!os::randomBytes(bytes, sizeof(bytes))) return false;
  static const char kHex[] = "0123456789abcdef";
  char* out = component;
  *out++ = '~';
  *out++ = 'v';
  *out++ = 'o';
  *out++ = 'k';
  for (uint8_t byte : bytes) {
    *out++ = kHex[byte >> 4];
    *out++ = kHex[byte & 15];
  }
  copyBounded(out, ".tmp", 4);
  out[4] = 0;
  return true;
}

// `name` with its last component replaced by `component`, in both forms;
// false when it does not fit.
bool besideName(const char* name, const WideChar* wideName, const char* component, char* out, WideChar* outW) {
  const int componentLength = textLength(component);
  folderOf(name, out);
  if (textLength(out) + componentLength >= kPathCapacity) return false;
  appendTextMax(out, component, kPathCapacity);
  outW[0] = 0;
  if (wideName != nullptr && wideName[0] != 0) {
    folderOfW(wideName, outW);
    int length = wideLength(outW);
    if (length + componentLength >= kPathCapacity) return false;
    for (int i = 0; i <= componentLength; i++) outW[length + i] = static_cast<uint8_t>(component[i]);
  }
  return true;
}

// Creates `outputFile` under a new random name in the folder of `name`.
bool createBeside(DiskFile* outputFile, const char* name, const WideChar* wideName) {
  for (int i = 0; i < kReplacementTries; i++) {
    char component[32];
    char temporary[kPathCapacity];
    WideChar temporaryW[kPathCapacity];
    if (!randomComponent(component) || !besideName(name, wideName, component, temporary, temporaryW)) return false;
    if (outputFile->createNew(temporary, temporaryW[0] != 0 ? temporaryW : nullptr)) return true;
    if (!fileExists(temporary, nullptr)) return false;
  }
  return false;
}

}  // namespace

bool putInPlace(DiskFile& output, const char* name, const WideChar* wideName) {
  output.close();
  const WideChar* temporaryW = output.wideName()[0] != 0 ? output.wideName() : nullptr;
  if (os::replaceFile(output.name(), temporaryW, name, wideName)) return true;
  deleteFile(output.name(), temporaryW);
  return false;
}

bool createDestination(DiskFile* outputFile, char* name, uint32_t dosTime, uint64_t size, bool* refused,
                       WideChar* wideName, bool* replacing) {
  *refused = false;
  if (replacing != nullptr) *replacing = false;
  // Most names are free: the file is created at once, and the checks below
  // serve the names that are taken.
  if (outputFile != nullptr && outputFile->createIfAbsent(name, wideName)) return true;
  bool replaceExisting = false;
  bool shortNameTried = false;
  while (fileExists(name, wideName)) {
    if (!shortNameTried) {
      shortNameTried = true;
      if (freeShortName(name, wideName)) continue;
    }
    char answerName[kPathCapacity];
    copyTextMax(answerName, name, kPathCapacity);
    const int answer = askAboutExisting(answerName, size, dosTime);
    if (answer == kReplaceYes) {
      replaceExisting = true;
      break;
    }
    if (answer == kReplaceNo) {
      *refused = true;
      return false;
    }
    if (answer == kReplaceCancel) fail(kExitUserBreak);
    applyRename(name, answerName);
    if (wideName != nullptr) wideName[0] = 0;
  }
  // The existing file stays until its replacement is complete and checked.
  // Where no new name can be made beside it (a folder that takes no new
  // entries) it is replaced in place, as it always could be; a device is
  // written to as the name asks.
  if (outputFile != nullptr && replaceExisting && replacing != nullptr &&
      !isFolderAttributes(getAttributes(name, wideName)) && !os::namesDevice(name, wideName) &&
      createBeside(outputFile, name, wideName)) {
    *replacing = true;
    return true;
  }
  if (outputFile != nullptr && outputFile->create(name, wideName)) return true;
  // A read-only file in the way, or parent folders that do not exist yet.
  clearAttributes(name, wideName);
  makePath(name, wideName, true);
  if (outputFile != nullptr) return outputFile->create(name, wideName);
  return deleteFile(name, wideName);
}

bool freeShortName(const char* name, const WideChar* wideName) {
  FoundFile found;
  if (!findOne(name, wideName, &found)) return false;
  const char* longName = nameOf(found.name);
  if (longName[0] == 0 || found.shortName[0] == 0) return false;
  if (compareNoCase(longName, found.shortName) == 0) return false;
  if (compareNoCase(nameOf(name), found.shortName) != 0) return false;

  char temporary[kPathCapacity];
  bool haveTemporary = false;
  for (int number = 0; number < kTemporaryNumberLimit; number += kTemporaryNumberStep) {
    copyTextMax(temporary, name, kPathCapacity);
    char component[32];
    formatText(component, "rtmp%d", number);
    replaceName(temporary, component);
    if (!fileExists(temporary, nullptr)) {
      haveTemporary = true;
      break;
    }
  }
  if (!haveTemporary) return false;

  char realPath[kPathCapacity];
  folderOf(name, realPath);
  appendTextMax(realPath, longName, kPathCapacity);
  if (!os::moveFile(realPath, temporary)) return false;
  // While the long-named file is away a placeholder holds the wanted name,
  // so that the system does not give the alias back to it.
  DiskFile placeholder;
  bool placeholderMade = false;
  if (!fileExists(name, nullptr)) placeholderMade = placeholder.create(name, nullptr);
  os::moveFile(temporary, realPath);
  if (placeholderMade) {
    placeholder.close();
    placeholder.closeAndDelete();
  }
  return true;
}
