/*
 * Fills and runs the replace-file dialog. runReplaceDialog builds a ReplaceRequest on its stack
 * and passes its address to replaceProc, which keeps it in DWLP_USER. On init, initReplaceDialog
 * shows the existing file's name with backslashes, its shell icon, local modification time and
 * size, then the new file's time from its DOS stamp and its size. Every ending button destroys the
 * shared icon and ends the dialog with the mapped ReplaceDialogResult value.
 */
#include "app/replace_dialog.h"

#include <shellapi.h>

#include "app/dialog_hook.h"
#include "app/installer.h"
#include "common/messages.h"
#include "common/path_names.h"
#include "common/strings.h"
#include "frontend/prompt_answers.h"
#include "res/resource_ids.h"

namespace {

const char kDialogName[] = "REPLACEFILEDLG";
// Each of date and time; the number of a size.
const int kDateCapacity = 50;
const int kNumberCapacity = 20;

struct ReplaceRequest {
  const char* existingName;
  uint32_t newSize;
  uint32_t newDosTime;
  // The existing file's shell icon, shown for both files; it is destroyed when a button ends the
  // dialog.
  HICON icon;
};

// The user's thousands separator, read once.
char thousandsSeparator[2];
// Set after the first lookup even when it failed; the separator then stays empty
// (zero-initialised) and the lookup is not retried.
bool separatorRead;

// The decimal digits grouped by threes with the thousands separator.
void formatNumber(uint32_t value, char* out) {
  if (!separatorRead) {
    char separator[8];
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof(separator)) > 0)
      thousandsSeparator[0] = separator[0];
    separatorRead = true;
  }
  char digits[16];
  // GetNumberFormatA takes its number as digit text: 1234567 becomes "1234567" and, with a comma
  // separator, "1,234,567".
  formatText(digits, "%u", value);
  NUMBERFMTA format;
  format.NumDigits = 0;
  format.LeadingZero = 0;
  format.Grouping = 3;
  format.lpDecimalSep = const_cast<char*>(".");
  format.lpThousandSep = thousandsSeparator;
  format.NegativeOrder = 0;
  // A result that does not fit in kNumberCapacity makes the call fail and leaves an empty number.
  if (GetNumberFormatA(LOCALE_USER_DEFAULT, 0, digits, &format, out, kNumberCapacity) == 0) out[0] = 0;
}

void showSize(HWND dialog, int control, uint32_t size) {
  char number[kNumberCapacity];
  formatNumber(size, number);
  char line[kPathCapacity];
  formatText(line, "%s %s", number, messageText(kMsgBytes));
  SetDlgItemTextA(dialog, control, line);
}

// "modified on", the date in the user's default form and the time without
// seconds.
void showTime(HWND dialog, int control, const FILETIME& time) {
  SYSTEMTIME parts;
  if (!FileTimeToSystemTime(&time, &parts)) return;
  char date[kDateCapacity];
  char clock[kDateCapacity];
  if (GetDateFormatA(LOCALE_USER_DEFAULT, 0, &parts, nullptr, date, kDateCapacity) == 0) date[0] = 0;
  if (GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &parts, nullptr, clock, kDateCapacity) == 0) clock[0] = 0;
  char line[kPathCapacity];
  formatText(line, "%s %s %s", messageText(kMsgModifiedOn), date, clock);
  SetDlgItemTextA(dialog, control, line);
}

void initReplaceDialog(HWND dialog, ReplaceRequest& request) {
  char name[kPathCapacity];
  lstrcpynA(name, request.existingName, kPathCapacity);
  slashesToBackslashes(name, nullptr, kPathCapacity);
  SetDlgItemTextA(dialog, IDC_REPLACE_NAME, name);

  SHFILEINFOA info;
  ZeroMemory(&info, sizeof(info));
  // With SHGFI_ICON a non-zero result means an icon was made, and the caller must destroy it;
  // replaceProc does that.
  if (SHGetFileInfoA(name, 0, &info, sizeof(info), SHGFI_ICON) != 0) request.icon = info.hIcon;
  SendDlgItemMessageA(dialog, IDC_REPLACE_OLD_ICON, STM_SETICON, reinterpret_cast<WPARAM>(request.icon), 0);

  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(name, &found);
  // A file that cannot be looked up shows its name and icon only.
  if (search == INVALID_HANDLE_VALUE) return;
  FindClose(search);
  const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;

  FILETIME localTime;
  if (FileTimeToLocalFileTime(&found.ftLastWriteTime, &localTime)) showTime(dialog, IDC_REPLACE_OLD_TIME, localTime);
  if (!isFolder) showSize(dialog, IDC_REPLACE_OLD_SIZE, found.nFileSizeLow);
  // The new file gets the existing file's icon, and only when the existing file was found.
  SendDlgItemMessageA(dialog, IDC_REPLACE_NEW_ICON, STM_SETICON, reinterpret_cast<WPARAM>(request.icon), 0);

  // The archive keeps local times already.
  FILETIME newTime;
  // The high word holds the DOS date and the low word the time, the order DosDateTimeToFileTime
  // takes them in.
  if (DosDateTimeToFileTime(HIWORD(request.newDosTime), LOWORD(request.newDosTime), &newTime))
    showTime(dialog, IDC_REPLACE_NEW_TIME, newTime);
  // A folder's size is hidden unless the archive gives the new entry a non-zero size.
  if (!isFolder || request.newSize != 0) showSize(dialog, IDC_REPLACE_NEW_SIZE, request.newSize);
}

// The dialog result of a button; 0 for other commands.
int resultOfButton(int id) {
  switch (id) {
    case IDC_REPLACE_YES:
      return kReplaceDialogYes;
    case IDC_REPLACE_NO:
      return kReplaceDialogNo;
    case IDC_REPLACE_YES_ALL:
      return kReplaceDialogYesToAll;
    case IDC_REPLACE_RENAME:
      return kReplaceDialogRename;
    case IDC_REPLACE_NO_ALL:
      return kReplaceDialogNoToAll;
    case IDC_REPLACE_CANCEL:
    case IDCANCEL:  // the close box and Escape
      return kReplaceDialogCancel;
    default:
      return 0;
  }
}

INT_PTR CALLBACK replaceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  dialogHook(dialog, message, kDialogName);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      initReplaceDialog(dialog, *reinterpret_cast<ReplaceRequest*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      const int result = resultOfButton(LOWORD(wParam));
      // Other commands fall through to FALSE, so their default handling goes on.
      if (result == 0) break;
      ReplaceRequest* request = reinterpret_cast<ReplaceRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
      // Every ending button passes here; the handle is cleared after it is destroyed so that it is
      // never freed twice.
      if (request->icon != nullptr) {
        DestroyIcon(request->icon);
        request->icon = nullptr;
      }
      EndDialog(dialog, result);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

INT_PTR runReplaceDialog(HWND owner, const char* existingName, uint32_t newSize, uint32_t newDosTime) {
  // The icon starts null, so the cleanup destroys only one that SHGetFileInfoA gave.
  ReplaceRequest request = {existingName != nullptr ? existingName : "", newSize, newDosTime, nullptr};
  return DialogBoxParamA(installer().instance, kDialogName, owner, replaceProc, reinterpret_cast<LPARAM>(&request));
}
