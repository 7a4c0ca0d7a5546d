// A stand-in for a Setup or Presetup program. It appends to the file that
// VOK_RECORD_FILE names the line "folder|command line" (the folder it runs
// in), then, when VOK_RECORD_WINDOW names a window title, the line
// "visible=1" or "visible=0" for that window; then it waits
// VOK_RECORD_DELAY milliseconds and until the file VOK_RECORD_HOLD names
// exists, a minute at most (each when set), appends "end" and exits with 0. So a test sees
// what the installer passed, whether it hid its window, and whether it
// waited for the program.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string variable(const char* name) {
  char value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  return length == 0 || length >= sizeof(value) ? std::string() : std::string(value, length);
}

bool append(const std::string& file, const std::string& text) {
  HANDLE out = CreateFileA(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(out);
  return written == text.size();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string recordFile = variable("VOK_RECORD_FILE");
  if (recordFile.empty()) return 0;
  char folder[MAX_PATH];
  if (GetCurrentDirectoryA(sizeof(folder), folder) == 0) folder[0] = 0;
  if (!append(recordFile, std::string(folder) + "|" + GetCommandLineA() + "\r\n")) return 1;

  const std::string title = variable("VOK_RECORD_WINDOW");
  if (!title.empty()) {
    HWND window = FindWindowA(nullptr, title.c_str());
    append(recordFile, std::string("visible=") + (window != nullptr && IsWindowVisible(window) ? "1" : "0") + "\r\n");
  }

  const std::string delay = variable("VOK_RECORD_DELAY");
  if (!delay.empty()) Sleep(static_cast<DWORD>(std::atoi(delay.c_str())));
  const std::string hold = variable("VOK_RECORD_HOLD");
  // A test that failed before it released the program must not leave it
  // behind for long.
  for (int i = 0; i < 1200 && !hold.empty() && GetFileAttributesA(hold.c_str()) == INVALID_FILE_ATTRIBUTES; i++)
    Sleep(50);
  append(recordFile, "end\r\n");
  return 0;
}
