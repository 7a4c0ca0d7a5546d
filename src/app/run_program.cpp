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

  // A program in the destination folder is named by its full path, so that
  // the shell does not look for it elsewhere first.
  if (exists(program)) {
    char full[kPathCapacity];
    const DWORD length = GetFullPathNameA(program, kPathCapacity, full, nullptr);
    if (length != 0 && length < static_cast<DWORD>(kPathCapacity)) copyText(program, full);
  }
  if (isPresetup) {
    char withExtension[kPathCapacity];
    copyText(withExtension, program);
    appendTextMax(withExtension, ".exe", kPathCapacity);
    if (!exists(program) && !exists(withExtension)) {
      release(command);
      return;
    }
  }

  info.lpFile = program;
  if (!ShellExecuteExA(&info)) {
    // Once more from the command's first character, and this time the shell
    // may tell the user what went wrong.
    info.fMask &= ~SEE_MASK_FLAG_NO_UI;
    info.lpFile = command;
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
