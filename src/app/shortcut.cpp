// The script's Shortcut command: a shell link in one of the user's special
// folders to a file of the installation.
#include <windows.h>
#include <objbase.h>
#include <ole2.h>
#include <shlobj.h>

#include "app/script_host_win32.h"
#include "common/memory.h"
#include "common/path_names.h"
#include "common/strings.h"
#include "extract/file_system.h"
#include "frontend/script_reader.h"
#include "frontend/shortcut_fields.h"

namespace {

// The indexes into the six-entry array createShortcut receives from the script.
enum ShortcutField { kFieldKind, kFieldSource, kFieldSubfolder, kFieldDescription, kFieldName, kFieldIcon };

// The desktop, and any value not listed, map to the user's desktop folder.
int csidlOf(ShortcutFolder folder) {
  switch (folder) {
    case kShortcutPrograms:
      return CSIDL_PROGRAMS;
    case kShortcutStartMenu:
      return CSIDL_STARTMENU;
    case kShortcutStartup:
      return CSIDL_STARTUP;
    case kShortcutDesktop:
      break;
  }
  return CSIDL_DESKTOPDIRECTORY;
}

// The path of a special folder; empty when the system has none.
void specialFolderPath(ShortcutFolder folder, char* out) {
  out[0] = 0;
  LPITEMIDLIST items = nullptr;
  // On failure the output stays empty and no item list is freed.
  if (SHGetSpecialFolderLocation(nullptr, csidlOf(folder), &items) != S_OK || items == nullptr) return;
  if (!SHGetPathFromIDListA(items, out)) out[0] = 0;
  // The item list belongs to the shell's allocator. When that allocator cannot be obtained, the
  // list is not freed.
  IMalloc* shellAllocator = nullptr;
  if (SHGetMalloc(&shellAllocator) == S_OK && shellAllocator != nullptr) {
    shellAllocator->Free(items);
    shellAllocator->Release();
  }
}

// What one link holds.
struct LinkSpec {
  const char* target;
  const char* arguments;
  const char* description;
  const char* icon;
  const char* workingFolder;
  const char* linkFile;
};

void saveLink(const LinkSpec& spec) {
  // IPersistFile::Save takes a wide path, so the ANSI name is converted first. A name that does
  // not convert within MAX_PATH ends the call before OLE is touched.
  WideChar linkFileW[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, spec.linkFile, -1, reinterpret_cast<wchar_t*>(linkFileW), MAX_PATH) == 0)
    return;
  // OleUninitialize runs only when this call succeeded, S_FALSE included, so each initialisation
  // is paired with exactly one uninitialisation.
  const HRESULT initialised = OleInitialize(nullptr);
  IShellLinkA* link = nullptr;
  if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                       reinterpret_cast<void**>(&link)) == S_OK &&
      link != nullptr) {
    link->SetPath(spec.target);
    // Empty optional fields are left unset, so the shell link keeps its own defaults for them.
    if (spec.description[0] != 0) link->SetDescription(spec.description);
    if (spec.icon[0] != 0) link->SetIconLocation(spec.icon, 0);
    if (spec.arguments[0] != 0) link->SetArguments(spec.arguments);
    if (spec.workingFolder[0] != 0) link->SetWorkingDirectory(spec.workingFolder);
    IPersistFile* file = nullptr;
    if (link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)) == S_OK && file != nullptr) {
      file->Save(reinterpret_cast<const wchar_t*>(linkFileW), TRUE);
      file->Release();
    }
    link->Release();
  }
  if (SUCCEEDED(initialised)) OleUninitialize();
}

// The buffers of one shortcut, on the heap: the fields may be long.
struct ShortcutBuffers {
  // The source and arguments come from one script line, so they get a line's capacity rather than
  // a path's.
  char source[kScriptLineCapacity];
  char arguments[kScriptLineCapacity];
  char target[kPathCapacity];
  char workingFolder[kPathCapacity];
  char special[kPathCapacity];
  char linkFolder[kPathCapacity];
  char linkFile[kPathCapacity];
};

}  // namespace

// The shortcut is built only when the source fits a path and both the link folder and link file
// can be formed. Every failure is silent, and the buffers are released on each path.
void Win32ScriptHost::createShortcut(const char* const fields[6]) {
  ShortcutBuffers* buffers = static_cast<ShortcutBuffers*>(allocate(sizeof(ShortcutBuffers)));
  if (buffers == nullptr) return;
  splitShortcutSource(fields[kFieldSource], *this, buffers->source, buffers->arguments);
  if (textLength(buffers->source) < kPathCapacity) {
    fullPath(buffers->source, buffers->target);
    // The working folder is the target's own folder: a copy of the full path with its last name
    // cut off.
    copyText(buffers->workingFolder, buffers->target);
    cutName(buffers->workingFolder);
    specialFolderPath(shortcutFolderOf(fields[kFieldKind]), buffers->special);
    if (shortcutLinkFolder(buffers->special, fields[kFieldSubfolder], buffers->linkFolder) &&
        shortcutLinkFile(buffers->linkFolder, fields[kFieldName], fields[kFieldSource], buffers->linkFile)) {
      // Creates any missing folders above the link file before the link is saved.
      makePath(buffers->linkFile, nullptr, true);
      LinkSpec spec;
      spec.target = buffers->target;
      spec.arguments = buffers->arguments;
      spec.description = fields[kFieldDescription];
      spec.icon = fields[kFieldIcon];
      spec.workingFolder = buffers->workingFolder;
      spec.linkFile = buffers->linkFile;
      saveLink(spec);
      // Tells the shell that the folder's contents changed, so that open views of it show the new
      // link.
      if (buffers->linkFolder[0] != 0) SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, buffers->linkFolder, nullptr);
    }
  }
  release(buffers);
}
