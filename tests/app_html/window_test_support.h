// Windows for the tests of the installer's dialogs and HTML pane. Wine
// creates no windows without an X display; such tests are skipped then, and
// the end-to-end script app_html_windows.sh runs them under a virtual one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// True when this process can create windows.
bool windowsAvailable();

#define SKIP_WITHOUT_WINDOWS() \
  if (!windowsAvailable()) GTEST_SKIP() << "no display for windows"

// The text of a window.
std::string windowText(HWND window);

// A dialog template built in memory: a caption, the font the installer's
// templates use, and controls of the predefined classes.
class DialogTemplate {
 public:
  DialogTemplate(const std::wstring& caption, short width, short height);
  // `classAtom`: 0x80 button, 0x81 edit, 0x82 static.
  void addControl(WORD classAtom, const std::wstring& text, WORD id, DWORD style, short x, short y, short width,
                  short height);
  // Creates the dialog (modeless, hidden until shown) with `procedure`.
  HWND create(DLGPROC procedure) const;

 private:
  void addText(const std::wstring& text);
  void align();

  std::vector<WORD> words_;
  size_t countAt_;
};

// The client rectangle of a child in its parent's client coordinates.
RECT childRect(HWND child);
