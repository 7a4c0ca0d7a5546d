/*
 * Helpers for the window tests: a cached probe of whether this process can create windows, reading
 * a window's text, and a child's rectangle in its parent's client coordinates. DialogTemplate lays
 * out a DLGTEMPLATE word by word in a vector, then creates a modeless dialog from it. The
 * constructor writes the header with a control count of zero and remembers where that count is, so
 * each addControl can append an item and raise it.
 */
#include "window_test_support.h"

bool windowsAvailable() {
  // -1 until probed, so the probe window is created at most once per process.
  static int available = -1;
  if (available < 0) {
    HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    available = probe != nullptr ? 1 : 0;
    if (probe != nullptr) DestroyWindow(probe);
  }
  return available == 1;
}

std::string windowText(HWND window) {
  char text[4096];
  // Terminated first so a failed GetWindowTextA still gives an empty string.
  text[0] = 0;
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

DialogTemplate::DialogTemplate(const std::wstring& caption, short width, short height) {
  const DWORD style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  words_.push_back(LOWORD(style));
  words_.push_back(HIWORD(style));
  words_.push_back(0);  // extended style
  words_.push_back(0);
  // The control count; addControl raises it for each item it appends.
  countAt_ = words_.size();
  words_.push_back(0);  // controls
  words_.push_back(10);
  words_.push_back(10);
  words_.push_back(static_cast<WORD>(width));
  words_.push_back(static_cast<WORD>(height));
  words_.push_back(0);  // no menu
  words_.push_back(0);  // the dialog class
  addText(caption);
  // The point size and face name follow the caption because the style holds DS_SETFONT.
  words_.push_back(8);
  addText(L"MS Sans Serif");
}

void DialogTemplate::addControl(WORD classAtom, const std::wstring& text, WORD id, DWORD style, short x, short y,
                                short width, short height) {
  // Each item must start on a DWORD boundary; with the buffer itself aligned, an even word count
  // puts it there.
  align();
  style |= WS_CHILD | WS_VISIBLE;
  words_.push_back(LOWORD(style));
  words_.push_back(HIWORD(style));
  words_.push_back(0);
  words_.push_back(0);
  words_.push_back(static_cast<WORD>(x));
  words_.push_back(static_cast<WORD>(y));
  words_.push_back(static_cast<WORD>(width));
  words_.push_back(static_cast<WORD>(height));
  words_.push_back(id);
  // 0xFFFF marks the next word as a predefined class atom instead of a class name.
  words_.push_back(0xFFFF);
  words_.push_back(classAtom);
  addText(text);
  words_.push_back(0);  // no creation data
  words_[countAt_]++;
}

void DialogTemplate::addText(const std::wstring& text) {
  for (wchar_t character : text) words_.push_back(static_cast<WORD>(character));
  words_.push_back(0);
}

void DialogTemplate::align() {
  if (words_.size() % 2 != 0) words_.push_back(0);
}

HWND DialogTemplate::create(DLGPROC procedure) const {
  // The template must start on a DWORD boundary; vector storage does.
  return CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                    reinterpret_cast<const DLGTEMPLATE*>(words_.data()), nullptr, procedure, 0);
}

RECT childRect(HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  // Treats the rectangle as two points and maps both corners from screen to parent client
  // coordinates.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}
