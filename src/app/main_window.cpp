#include "app/main_window.h"

#include <commctrl.h>
#include <richedit.h>
#include <shlobj.h>

#include "app/archive_run.h"
#include "app/dialog_hook.h"
#include "app/html_view.h"
#include "app/installer.h"
#include "app/prompt_dialogs.h"
#include "app/script_host_win32.h"
#include "common/error_state.h"
#include "common/memory.h"
#include "common/messages.h"
#include "common/strings.h"
#include "extract/file_system.h"
#include "frontend/log_batch.h"
#include "frontend/main_window_rules.h"
#include "frontend/message_table.h"
#include "frontend/sfx_script.h"
#include "res/resource_ids.h"

namespace {

// The rich edit control takes the log of a large archive.
const int kLogTextLimit = 4194304;
// Past any text the pane can hold: the caret goes to the end.
const int kEndOfText = 100000000;
const COLORREF kErrorColour = RGB(160, 0, 0);
// SHAutoComplete's flag for file-system names only.
const DWORD kAutoCompleteFileSystem = 16;
const UINT kBrowseFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
// Posted by the initialisation when the installation starts by itself in a
// window the user sees.
const UINT kAutoInstallMessage = WM_APP + 1;

SfxSession& session() { return installer().session; }

HWND textPane() { return GetDlgItem(installer().mainWindow, IDC_START_TEXT); }

const char* scriptText() {
  const SfxSession& s = session();
  return s.commentLength > 0 ? s.commentText : nullptr;
}

void runScriptPhase(HWND window, ScriptPhase phase) {
  // The phase may show boxes or start programs: the log is up to date first.
  flushLog();
  Win32ScriptHost host;
  SfxScript script(session(), host);
  script.run(window, scriptText(), phase);
}

// The template's plain edit control gives way to a rich edit control at the
// same place and with the same id, which can show the error lines in colour.
void installRichEdit(HWND window) {
  HWND plain = GetDlgItem(window, IDC_START_TEXT);
  if (plain == nullptr) return;
  RECT rect;
  GetWindowRect(plain, &rect);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  SetWindowLongPtrA(plain, GWLP_ID, 0);
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOVSCROLL |
                      ES_MULTILINE;
  HWND rich = CreateWindowExA(0, "RichEdit", "", style, rect.left, rect.top, rect.right - rect.left + 1,
                              rect.bottom - rect.top + 1, window, reinterpret_cast<HMENU>(IDC_START_TEXT),
                              installer().instance, nullptr);
  if (rich == nullptr) {
    SetWindowLongPtrA(plain, GWLP_ID, IDC_START_TEXT);
    return;
  }
  SetWindowPos(rich, plain, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  DestroyWindow(plain);
  SendMessageA(rich, WM_SETFONT, SendMessageA(window, WM_GETFONT, 0, 0), 0);
  SendMessageA(rich, EM_EXLIMITTEXT, 0, kLogTextLimit);
}

typedef HRESULT(WINAPI* AutoCompleteFunction)(HWND, DWORD);
AutoCompleteFunction autoCompleteFunction;
bool autoCompleteLooked;

// File-name completion in the destination box, where the system offers it.
// Only a shell library the process has already loaded is used.
void attachAutoCompletion(HWND combo) {
  if (ntMajorVersion() < 5) return;
  if (!autoCompleteLooked) {
    autoCompleteLooked = true;
    if (HMODULE shlwapi = GetModuleHandleA("shlwapi.dll"))
      autoCompleteFunction = reinterpret_cast<AutoCompleteFunction>(
          reinterpret_cast<void*>(GetProcAddress(shlwapi, "SHAutoComplete")));
  }
  if (autoCompleteFunction == nullptr || combo == nullptr) return;
  char className[16];
  className[0] = 0;
  GetClassNameA(combo, className, sizeof(className));
  HWND edit = lstrcmpiA(className, "EDIT") == 0 ? combo : FindWindowExA(combo, nullptr, "EDIT", nullptr);
  if (edit != nullptr) autoCompleteFunction(edit, kAutoCompleteFileSystem);
}

void showInTextPane(const char* text) {
  flushLog();
  if (HtmlView* view = installer().textView) view->show(installer().instance, textPane(), text);
}

BOOL initialise(HWND window) {
  Installer& app = installer();
  SfxSession& s = session();
  app.mainWindow = app.ownerWindow = window;

  if (app.appIcon != nullptr) SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(app.appIcon));
  if (app.sideBitmap != nullptr)
    SendDlgItemMessageA(window, IDC_START_PICTURE, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(app.sideBitmap));
  installRichEdit(window);

  char folder[kPathCapacity];
  folder[0] = 0;
  const DWORD length = GetCurrentDirectoryA(kPathCapacity, folder);
  if (length == 0 || length >= static_cast<DWORD>(kPathCapacity)) folder[0] = 0;
  SetDlgItemTextA(window, IDC_START_DESTINATION, folder);
  attachAutoCompletion(GetDlgItem(window, IDC_START_DESTINATION));

  s.logStarted = false;
  s.commentLength = readInstallerScript(s.modulePath, &s.commentText);
  if (s.commentLength > 0) runScriptPhase(window, kPhasePrepare);

  if (!s.logStarted) {
    char text[8 * kMessageCapacity];
    buildDefaultText(messageText, text, sizeof(text));
    if (s.silentMode == 0) showInTextPane(text);
  }

  if (s.commentLength > 0) {
    runScriptPhase(window, kPhaseDialog);
    if (s.htmlText != nullptr && s.silentMode == 0) showInTextPane(s.htmlText);
    release(s.htmlText);
    s.htmlText = nullptr;

    if (s.silentMode != 1 && showLicense(window) == 0) {
      s.cancelState = 1;
      EndDialog(window, 1);
      return TRUE;
    }
    runScriptPhase(window, kPhaseTemp);
  }

  if (s.silentMode == 2) EnableWindow(GetDlgItem(window, IDC_START_DESTINATION), FALSE);
  if (s.tempMode) {
    EnableWindow(GetDlgItem(window, IDC_START_BROWSE), FALSE);
    EnableWindow(GetDlgItem(window, IDC_START_DESTINATION), FALSE);
  }

  switch (autoStart(s)) {
    case kStartAtOnce:
      SendMessageA(window, WM_COMMAND, IDOK, 0);
      break;
    case kStartWhenShown:
      PostMessageA(window, kAutoInstallMessage, 0, 0);
      break;
    case kNoAutoStart:
      break;
  }
  // Where the text pane shows the text itself (no HTML view over it) it
  // would be the first control to take the focus, and the dialog manager
  // would then select all of its text and scroll to its end: the focus goes
  // to the next control instead.
  HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
  if (first != nullptr && first == textPane()) {
    SetFocus(GetNextDlgTabItem(window, first, FALSE));
    return FALSE;
  }
  return TRUE;
}

void clearTextPane() {
  flushLog();
  HWND pane = textPane();
  SendMessageA(pane, EM_SETSEL, 0, -1);
  SendMessageA(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
}

void enableControls(HWND window, BOOL enable) {
  EnableWindow(GetDlgItem(window, IDC_START_BROWSE), enable);
  EnableWindow(GetDlgItem(window, IDC_START_DESTINATION), enable);
  EnableWindow(GetDlgItem(window, IDOK), enable);
}

void install(HWND window) {
  SfxSession& s = session();
  // A run is under way (its controls are disabled, but a posted command may
  // still arrive): the installation never runs twice at once.
  if (s.extracting) return;

  char folder[kPathCapacity];
  folder[0] = 0;
  GetDlgItemTextA(window, IDC_START_DESTINATION, folder, kPathCapacity);

  if (s.finished) {
    if (s.fatalError) s.cancelState = 2;
    EndDialog(window, 1);
    return;
  }

  if (s.errorMessageCount == 0) clearTextPane();
  SetFocus(textPane());

  makePath(folder, nullptr, false);
  if (!SetCurrentDirectoryA(folder)) {
    char text[kPathCapacity + kMessageCapacity + 8];
    folderErrorText(folder, messageText(kMsgFolderNotAccessible), text, sizeof(text));
    MessageBoxA(window, text, messageText(kMsgError), MB_OK | MB_ICONEXCLAMATION);
    errorState().setCode(kExitWarning);
    s.errorMessageCount++;
    EndDialog(window, 0);
    return;
  }
  writeSavedPath(folder);

  s.extracting = true;
  enableControls(window, FALSE);
  runScriptPhase(window, kPhasePresetup);
  runScriptPhase(window, kPhaseDelete);
  extractInstallerArchive(s.modulePath);
  runScriptPhase(window, kPhaseShortcuts);
  flushLog();
  EnableWindow(GetDlgItem(window, IDOK), TRUE);
  s.extracting = false;

  if (s.errorMessageCount > 0) {
    s.finished = true;
    SetDlgItemTextA(window, IDOK, messageText(kMsgClose));
    MessageBoxA(window, messageText(summaryMessage(errorState().code())), messageText(kMsgError),
                MB_OK | MB_ICONEXCLAMATION);
  } else {
    EndDialog(window, 1);
  }
}

// The dialog manager shows a modal window only once its message queue runs
// empty, which never happens while the installation pumps one message at a
// time: the window is shown and painted here, before the run starts.
void autoInstall(HWND window) {
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  install(window);
}

void cancel(HWND window) {
  if (cancelPressed(session())) EndDialog(window, 0);
}

void browse(HWND window) {
  char folder[kPathCapacity];
  folder[0] = 0;
  BROWSEINFOA info;
  fillMemory(&info, 0, sizeof(info));
  info.hwndOwner = window;
  info.pszDisplayName = folder;
  info.lpszTitle = messageText(kMsgSelectFolder);
  info.ulFlags = kBrowseFlags;
  LPITEMIDLIST list = SHBrowseForFolderA(&info);
  if (list == nullptr) return;
  if (SHGetPathFromIDListA(list, folder)) SetDlgItemTextA(window, IDC_START_DESTINATION, folder);
  IMalloc* shellAllocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&shellAllocator)) && shellAllocator != nullptr) {
    shellAllocator->Free(list);
    shellAllocator->Release();
  }
}

// The character format of the line about to be inserted: bold dark red for
// an error line, the pane's default otherwise.
void setLineFormat(HWND pane, bool isError) {
  CHARFORMATA format;
  fillMemory(&format, 0, sizeof(format));
  format.cbSize = sizeof(format);
  SendMessageA(pane, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  format.dwMask = CFM_BOLD;
  format.bPitchAndFamily = 0;
  if (isError) {
    format.dwEffects &= ~CFE_AUTOCOLOR;
    format.dwEffects |= CFE_BOLD;
    format.crTextColor = kErrorColour;
    format.dwMask |= CFM_COLOR;
  }
  SendMessageA(pane, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void resetLineFormat(HWND pane) {
  CHARFORMATA format;
  fillMemory(&format, 0, sizeof(format));
  format.cbSize = sizeof(format);
  SendMessageA(pane, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  format.dwMask = CFM_BOLD | CFM_COLOR;
  format.bPitchAndFamily = 0;
  format.dwEffects |= CFE_AUTOCOLOR;
  format.dwEffects &= ~CFE_BOLD;
  SendMessageA(pane, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

// Inserts text at the end of the pane: a run of normal lines with their
// line ends in the default format, or an error line in bold dark red
// followed by its line end in the default format again.
void insertRun(HWND pane, const char* text, bool isError) {
  SendMessageA(pane, EM_SETSEL, kEndOfText, kEndOfText);
  setLineFormat(pane, isError);
  SendMessageA(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
  if (!isError) return;
  SendMessageA(pane, EM_SETSEL, kEndOfText, kEndOfText);
  resetLineFormat(pane);
  SendMessageA(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
}

void setProgressBar(int percent) {
  if (HWND window = installer().mainWindow)
    SendDlgItemMessageA(window, IDC_START_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

}  // namespace

void appendLogLine(const char* text, bool isError) {
  HWND window = installer().mainWindow;
  if (window == nullptr) return;
  SfxSession& s = session();
  if (!s.logStarted) {
    HWND pane = textPane();
    if (HtmlView* view = installer().textView) view->hideWindow();
    ShowWindow(pane, SW_SHOW);
    SetWindowTextA(pane, "");
    s.logStarted = true;
  }
  LogBatch* batch = installer().logBatch;
  if (batch == nullptr) {
    insertRun(textPane(), text != nullptr ? text : "", isError);
    if (!isError) insertRun(textPane(), "\r\n", false);
    return;
  }
  batch->addLine(text, isError);
  if (batch->due(GetTickCount())) flushLog();
}

void showProgress(int percent) {
  LogBatch* batch = installer().logBatch;
  if (batch == nullptr) {
    setProgressBar(percent);
    return;
  }
  batch->setProgress(percent);
  if (batch->due(GetTickCount())) flushLog();
}

void flushLog() {
  LogBatch* batch = installer().logBatch;
  if (batch == nullptr || !batch->pending()) return;
  const DWORD start = GetTickCount();
  if (installer().mainWindow != nullptr) {
    HWND pane = textPane();
    for (int i = 0; i < batch->runCount(); i++) insertRun(pane, batch->runText(i), batch->runIsError(i));
    if (batch->progressChanged()) setProgressBar(batch->progress());
  }
  batch->handedOver(start, GetTickCount());
}

void pumpOneMessage() {
  // Looking at the queue costs a round trip to the window system (under
  // Wine several, and a look at the X connection): with an empty queue it is
  // looked at again only after a pause; while messages come, each call takes
  // one, so that a burst drains as fast as before.
  static const DWORD kQuietPause = 10;
  static DWORD lastEmptyLook;
  static bool lookedOnce;
  const DWORD now = GetTickCount();
  if (lookedOnce && now - lastEmptyLook < kQuietPause) return;
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    lastEmptyLook = now;
    lookedOnce = true;
    return;
  }
  lookedOnce = false;
  if (GetMessageA(&message, nullptr, 0, 0) == -1) return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void waitForClose() {
  flushLog();
  SfxSession& s = session();
  HWND window = installer().mainWindow;
  s.finished = true;
  if (window != nullptr) {
    SetDlgItemTextA(window, IDOK, messageText(kMsgClose));
    // A fatal error may strike while the run has the button disabled; the
    // user closes the window with it.
    EnableWindow(GetDlgItem(window, IDOK), TRUE);
  }
  s.extracting = false;
  s.fatalError = true;
  // A window the user has closed already (Cancel during the extraction)
  // is not brought back.
  if (window != nullptr && s.cancelState != 2) {
    ShowWindow(window, SW_SHOWNORMAL);
    if (s.commentLength == 0 && !s.logStarted) SendMessageA(window, WM_COMMAND, IDOK, 0);
    MSG message;
    while (s.cancelState != 2 && GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  if (s.tempMode) removeTempFolder();
}

INT_PTR CALLBACK mainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  dialogHook(window, message, "STARTDLG");
  switch (message) {
    case WM_INITDIALOG:
      return initialise(window);
    case kAutoInstallMessage:
      autoInstall(window);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          install(window);
          return TRUE;
        case IDCANCEL:
          cancel(window);
          return TRUE;
        case IDC_START_BROWSE:
          browse(window);
          return TRUE;
      }
      break;
  }
  return FALSE;
}
