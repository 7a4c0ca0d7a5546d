#include "os/posix/system_name.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace os {
namespace {

// Set while an extraction runs: the archive decides every name beneath the
// current folder, and the folder may hold links someone else planted.
bool linksConfined = false;

// Folders on the way are opened only to be walked through.
#ifdef O_PATH
const int kWalkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
const int kWalkFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// The folder that kReuseFolder paths share: its name as the path wrote it
// and the descriptor walked to it, -1 when there is none. Only the
// extraction's thread confines links, and only it touches this.
char reusedFolderName[kSystemNameCapacity];
int reusedFolder = -1;
int reusedFolderNewFileMode = -1;

bool isReusedFolder(const char* folder, size_t length) {
  return reusedFolder >= 0 && strncmp(folder, reusedFolderName, length) == 0 && reusedFolderName[length] == 0;
}

}  // namespace

void followLinksUnderCurrentFolder(bool follow) {
  linksConfined = !follow;
  SystemPath::forgetReusedFolder();
}

void SystemPath::forgetReusedFolder() {
  if (reusedFolder < 0) return;
  const int saved = errno;
  ::close(reusedFolder);
  errno = saved;
  reusedFolder = -1;
  reusedFolderName[0] = 0;
  reusedFolderNewFileMode = -1;
}

int SystemPath::keptFolderNewFileMode() { return reusedFolderNewFileMode; }

void SystemPath::setKeptFolderNewFileMode(int mode) { reusedFolderNewFileMode = mode; }

const char* systemName(const char* name, const WideChar* wideName, char* buffer) {
  if (wideName == nullptr || wideName[0] == 0 || !wideToAnsi(wideName, buffer, kSystemNameCapacity)) {
    const char* text = name != nullptr ? name : "";
    int i = 0;
    for (; text[i] != 0 && i < kSystemNameCapacity - 1; i++) buffer[i] = text[i];
    buffer[text[i] == 0 ? i : 0] = 0;
  }
  for (char* p = buffer; *p != 0; p++)
    if (*p == '\\') *p = '/';
  return buffer;
}

SystemPath::SystemPath(const char* name, const WideChar* wideName, FolderUse use)
    : leaf_(buffer_), folder_(AT_FDCWD), ok_(true), confined_(false), folderShared_(false) {
  systemName(name, wideName, buffer_);
  if (!linksConfined) return;
  // Whatever another call does may rename or remove the kept folder.
  if (use != kReuseFolder) forgetReusedFolder();
  if (buffer_[0] == '/' || buffer_[0] == 0) return;
  confined_ = true;
  // A trailing separator names the same entry.
  size_t length = strlen(buffer_);
  while (length > 1 && buffer_[length - 1] == '/') buffer_[--length] = 0;
  const char* lastSeparator = strrchr(buffer_, '/');
  const size_t folderLength = lastSeparator != nullptr ? static_cast<size_t>(lastSeparator - buffer_) : 0;
  if (use == kReuseFolder && lastSeparator != nullptr && isReusedFolder(buffer_, folderLength)) {
    leaf_ = buffer_ + folderLength + 1;
    // The kept folder was walked without a "..", and the leaf is not one.
    if (strcmp(leaf_, "..") == 0) {
      ok_ = false;
      errno = EACCES;
      return;
    }
    folder_ = reusedFolder;
    folderShared_ = true;
    return;
  }
  char folderName[kSystemNameCapacity];
  if (use == kReuseFolder) memcpy(folderName, buffer_, folderLength);
  if (!walkFolders() || use != kReuseFolder || folder_ == AT_FDCWD) return;
  forgetReusedFolder();
  memcpy(reusedFolderName, folderName, folderLength);
  reusedFolderName[folderLength] = 0;
  reusedFolder = folder_;
  folderShared_ = true;
}

bool SystemPath::walkFolders() {
  char* component = buffer_;
  for (;;) {
    char* end = strchr(component, '/');
    if (end == nullptr) break;
    *end = 0;
    // Safe names never climb; a ".." here would leave the folder walked.
    if (strcmp(component, "..") == 0) {
      ok_ = false;
      errno = EACCES;
      return false;
    }
    if (component[0] != 0 && strcmp(component, ".") != 0) {
      const int next = openat(folder_, component, kWalkFlags);
      if (next < 0) {
        ok_ = false;
        return false;
      }
      if (folder_ != AT_FDCWD) ::close(folder_);
      folder_ = next;
    }
    component = end + 1;
  }
  if (strcmp(component, "..") == 0) {
    ok_ = false;
    errno = EACCES;
    return false;
  }
  leaf_ = component;
  return true;
}

SystemPath::~SystemPath() {
  if (folder_ != AT_FDCWD && !folderShared_) {
    const int saved = errno;
    ::close(folder_);
    errno = saved;
  }
}

int SystemPath::openFlag() const { return confined_ ? O_NOFOLLOW : 0; }
int SystemPath::atFlag() const { return confined_ ? AT_SYMLINK_NOFOLLOW : 0; }

}  // namespace os
