/*
 * Asks the user for the name of the next volume. A modal dialog shows the proposed name in an edit
 * box, and its browse button opens the file-open box on that same buffer. The caller's buffer,
 * taken as kPathCapacity bytes, travels as the dialog parameter, is kept in the window's user data
 * and receives the final name on OK.
 */
#include "app/next_volume_dialog.h"

#include <commdlg.h>

#include "app/dialog_hook.h"
#include "app/installer.h"
#include "common/messages.h"
#include "common/path_names.h"
#include "frontend/volume_filter.h"
#include "res/resource_ids.h"

namespace {

const char kDialogName[] = "ASKNEXTVOL";

// The volume's name and its own pattern, "All files" and "*", the NULs.
const int kFilterCapacity = 2 * kPathCapacity + 256 + 8;

INT_PTR CALLBACK nextVolumeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  dialogHook(dialog, message, kDialogName);
  switch (message) {
    case WM_INITDIALOG:
      // WM_COMMAND gets no parameter, so the buffer is kept here for later messages.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetDlgItemTextA(dialog, IDC_NEXTVOL_NAME, reinterpret_cast<const char*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      char* volumeName = reinterpret_cast<char*>(GetWindowLongPtrA(dialog, DWLP_USER));
      switch (LOWORD(wParam)) {
        case IDOK:
          // Cancel returns 0 without reading the box, but a name chosen with Browse is already in
          // the buffer.
          GetDlgItemTextA(dialog, IDC_NEXTVOL_NAME, volumeName, kPathCapacity);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_NEXTVOL_BROWSE:
          if (browseForVolume(dialog, volumeName)) SetDlgItemTextA(dialog, IDC_NEXTVOL_NAME, volumeName);
          return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

}  // namespace

INT_PTR runNextVolumeDialog(HWND owner, char* volumeName) {
  return DialogBoxParamA(installer().instance, kDialogName, owner, nextVolumeProc,
                         reinterpret_cast<LPARAM>(volumeName));
}

bool browseForVolume(HWND owner, char* volumeName) {
  char filter[kFilterCapacity];
  // The buffer still holds the proposed name, which builds the first filter entry.
  buildVolumeFilter(volumeName, messageText(kMsgAllFiles), filter,
                    kFilterCapacity);
  char title[256];
  lstrcpynA(title, messageText(kMsgNextVolume), sizeof(title));
  // A bare name would otherwise make the browser start wherever it last was.
  char currentFolder[kPathCapacity];
  currentFolder[0] = 0;
  const bool bareName = nameOf(volumeName) == volumeName;
  // When nameOf gives back the start of the string, the current folder is the starting point; a
  // failed or too long GetCurrentDirectoryA leaves it empty, and lpstrInitialDir stays null.
  if (bareName) {
    const DWORD length = GetCurrentDirectoryA(kPathCapacity, currentFolder);
    if (length == 0 || length >= static_cast<DWORD>(kPathCapacity)) currentFolder[0] = 0;
  }

  OPENFILENAMEA request;
  ZeroMemory(&request, sizeof(request));
  // The size of the structure's first version: every system takes it.
  request.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  request.hwndOwner = owner;
  request.hInstance = installer().instance;
  request.lpstrFilter = filter;
  request.lpstrFile = volumeName;
  request.nMaxFile = kPathCapacity;
  request.lpstrTitle = title;
  request.lpstrInitialDir = currentFolder[0] != 0 ? currentFolder : nullptr;
  request.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE;
  if (GetOpenFileNameA(&request)) return true;
  // A name the browser cannot take as its starting point: start empty.
  if (CommDlgExtendedError() != FNERR_INVALIDFILENAME) return false;
  volumeName[0] = 0;
  return GetOpenFileNameA(&request) != FALSE;
}
