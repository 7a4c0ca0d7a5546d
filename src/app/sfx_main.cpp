// The installer's main routine: prepares the session, the pictures, the
// window classes and the messages, runs the main window (where the script is
// read and the installation runs), then the Setup program, and ends with the
// error state's code.
#include <windows.h>

#include <commctrl.h>

#include "app/html_view.h"
#include "app/installer.h"
#include "app/main_window.h"
#include "app/script_host_win32.h"
#include "app/string_table_source.h"
#include "app/stub_front_end.h"
#include "app/system_library.h"
#include "common/ansi_text.h"
#include "common/error_state.h"
#include "common/memory.h"
#include "common/messages.h"
#include "common/secrets.h"
#include "common/strings.h"
#include "crypt/crc32.h"
#include "frontend/log_batch.h"
#include "frontend/main_window_rules.h"
#include "frontend/sfx_script.h"
#include "frontend/switch_tail.h"
#include "res/resource_ids.h"

namespace {

typedef BOOL(WINAPI* InitControlsFunction)(const INITCOMMONCONTROLSEX*);

// The progress bar and the other common control classes; the extended
// initialisation where the library offers it.
void initCommonControlClasses() {
  InitCommonControls();
  HMODULE comctl = loadSystemLibrary("COMCTL32.DLL");
  if (comctl == nullptr) return;
  InitControlsFunction initEx = reinterpret_cast<InitControlsFunction>(
      reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")));
  if (initEx != nullptr) {
    INITCOMMONCONTROLSEX classes;
    classes.dwSize = 8;
    classes.dwICC = 0x7FF;
    initEx(&classes);
  }
  FreeLibrary(comctl);
}

void readCommandLine(SfxSession& s) {
  if (parseSwitchTail(GetCommandLineA(), s.switchTail)) {
    s.silentMode = 1;
    s.silentSwitch = true;
  }
}

void readModulePath(SfxSession& s) {
  const DWORD length = GetModuleFileNameA(nullptr, s.modulePath, kPathCapacity);
  if (length == 0 || length >= static_cast<DWORD>(kPathCapacity)) s.modulePath[0] = 0;
  // Script values and the programs Setup starts can name the installer.
  SetEnvironmentVariableA("sfxname", s.modulePath);
}

// The remembered password is linked for fail() for the whole run.
SecretRegion sessionPasswordSecret;

}  // namespace

int sfxMain() {
  // Before anything makes the system load a library on the program's behalf.
  restrictLibrarySearch();

  Installer& app = installer();
  SfxSession& s = app.session;
  resetSession(s);
  holdSecret(&sessionPasswordSecret, s.password, sizeof(s.password));
  StubFrontEnd frontEnd;
  setFrontEnd(&frontEnd);
  errorState().reset();

  dbcsTable();  // the lead bytes of the system code page, built once
  crc32Init();
  readCommandLine(s);
  readModulePath(s);

  app.instance = GetModuleHandleA(nullptr);
  app.appIcon = LoadIconA(app.instance, MAKEINTRESOURCEA(IDI_APP));
  app.sideBitmap = LoadBitmapA(app.instance, MAKEINTRESOURCEA(IDB_SIDE));

  // The rich edit libraries register the "RichEdit" class of the text pane;
  // the window falls back to its plain edit control without them.
  HMODULE richEdit32 = loadSystemLibrary("riched32.dll");
  HMODULE richEdit20 = loadSystemLibrary("riched20.dll");
  initCommonControlClasses();

  app.messages = loadInstallerMessages(s.modulePath);

  {
    HtmlView textView;
    HtmlView licenseView;
    LogBatch logBatch;
    app.textView = &textView;
    app.licenseView = &licenseView;
    app.logBatch = &logBatch;

    // Without its window (no display, no template) the installer has done
    // nothing, which must not end as a success.
    if (DialogBoxParamA(app.instance, "STARTDLG", nullptr, mainDialogProc, 0) == -1)
      errorState().setCode(kExitFatal);

    app.mainWindow = nullptr;
    app.textView = nullptr;
    app.licenseView = nullptr;
    app.logBatch = nullptr;
    if (setupAllowed(s) && s.commentLength > 0) {
      Win32ScriptHost host;
      SfxScript script(s, host);
      script.run(nullptr, s.commentText, kPhaseSetup);
    }
  }
  if (richEdit32 != nullptr) FreeLibrary(richEdit32);
  if (richEdit20 != nullptr) FreeLibrary(richEdit20);

  if (s.tempMode) removeTempFolder();
  wipePassword(s);
  if (s.commentLength > 0) {
    release(s.commentText);
    s.commentText = nullptr;
  }
  releaseScriptTexts(s);
  if (app.appIcon != nullptr) DestroyIcon(app.appIcon);
  if (app.sideBitmap != nullptr) DeleteObject(app.sideBitmap);

  if (errorState().code() == kExitSuccess && s.cancelState != 0) errorState().setCode(kExitUserBreak);
  s.cancelState = 2;
  setFrontEnd(nullptr);
  ExitProcess(static_cast<UINT>(errorState().code()));
}
