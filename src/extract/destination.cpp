#include "extract/destination.h"

#include "archive/disk_file.h"
#include "common/error_state.h"
#include "common/front_end.h"
#include "common/strings.h"
#include "extract/file_finder.h"
#include "extract/file_system.h"
#include "extract/path_names.h"
#include "os/extras.h"

namespace {

const int kTemporaryNumberStep = 123;
const int kTemporaryNumberLimit = 10000;

void copyPathText(char* destination, const char* source) {
  copyBounded(destination, source, kPathCapacity - 1);
  destination[kPathCapacity - 1] = 0;
}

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
  else copyPathText(name, safe);
}

}  // namespace

bool createDestination(DiskFile* outputFile, char* name, uint32_t dosTime, uint64_t size, bool* refused,
                       WideChar* wideName) {
  *refused = false;
  bool shortNameTried = false;
  while (fileExists(name, wideName)) {
    if (!shortNameTried) {
      shortNameTried = true;
      if (freeShortName(name, wideName)) continue;
    }
    char answerName[kPathCapacity];
    copyPathText(answerName, name);
    const int answer = askAboutExisting(answerName, size, dosTime);
    if (answer == kReplaceYes) break;
    if (answer == kReplaceNo) {
      *refused = true;
      return false;
    }
    if (answer == kReplaceCancel) fail(kExitUserBreak);
    applyRename(name, answerName);
    if (wideName != nullptr) wideName[0] = 0;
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
    copyPathText(temporary, name);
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
