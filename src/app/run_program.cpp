// Starting the Setup and Presetup programs through the shell, so that a
// document or an ".inf" file works as well as a program. The installer's
// own switches are passed on to them.
#include <windows.h>
#include <shellapi.h>

#include "app/installer.h"
#include "app/script_host_win32.h"
#include "common/memory.h"
#include "common/strings.h"
#include "frontend/program_command.h"

namespace {

const DWORD kWaitForIdle = 2000;
const DWORD kWaitStep = 100;

bool exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Replaces `program` (kPathCapacity) by the full path of the file it names
// relative to the destination folder (the current directory), or of that
// name with ".exe" appended; false when neither exists. A path the script
// gives in full is taken as it is: naming a file is not searching for one.
bool findProgram(char* program) {
  char candidate[kPathCapacity];
  copyText(candidate, program);
  if (!exists(candidate)) {
    appendTextMax(candidate, ".exe", kPathCapacity);
    if (!exists(candidate)) return false;
  }
  char full[kPathCapacity];
  const DWORD length = GetFullPathNameA(candidate, kPathCapacity, full, nullptr);
  if (length == 0 || length >= static_cast<DWORD>(kPathCapacity)) return false;
  copyText(program, full);
  return true;
}

// Waits for the program to end with the main window hidden. Window messages
// that arrive meanwhile are dropped, not dispatched: nothing of the
// installer may run while the program works.
void waitForProgram(HANDLE process) {
  HWND window = installer().mainWindow;
  const bool hide = window != nullptr && IsWindowVisible(window);
  if (hide) ShowWindow(window, SW_HIDE);
  WaitForInputIdle(process, kWaitForIdle);
  while (WaitForSingleObject(process, kWaitStep) == WAIT_TIMEOUT) {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
  }
  if (hide) ShowWindow(window, SW_SHOWNORMAL);
}

}  // namespace

void Win32ScriptHost::runProgram(const char* value, bool isPresetup) {
  const SfxSession& session = installer().session;
  char* command = static_cast<char*>(allocate(kProgramCommandCapacity));
  if (command == nullptr) return;
  if (!buildProgramCommand(value, session.switchTail, command)) {
    release(command);
    return;
  }

  SHELLEXECUTEINFOA info;
  fillMemory(&info, 0, sizeof(info));
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_CONNECTNETDRV | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
  info.nShow = SW_SHOWNORMAL;

  const ProgramParts parts = splitProgramCommand(command);
  char program[kPathCapacity];
  copyTextMax(program, parts.program, kPathCapacity);
  info.lpVerb = programVerb(program);
  info.lpParameters = parts.parameters;

  // The program is named to the shell by its full path, and only a file
  // that exists is started: a name the shell had to look for would be found
  // in the installer's own folder (often a downloads folder) or along PATH,
  // where anyone may have put a program of that name.
  if (!findProgram(program)) {
    release(command);
    return;
  }

  info.lpFile = program;
  if (!ShellExecuteExA(&info)) {
    // Once more, and this time the shell may tell the user what went wrong.
    info.fMask &= ~SEE_MASK_FLAG_NO_UI;
    if (!ShellExecuteExA(&info)) {
      release(command);
      return;
    }
  }
  if (info.hProcess != nullptr) {
    if (session.tempMode || isPresetup) waitForProgram(info.hProcess);
    CloseHandle(info.hProcess);
  }
  release(command);

  const int pause = programPause(program, session.tempMode, isPresetup);
  if (pause > 0) Sleep(static_cast<DWORD>(pause));
}
