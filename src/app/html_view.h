// A pane that shows the script's text as HTML over a dialog's text control,
// through the system's web browser control, or as plain text in the control
// itself where the browser cannot be used.
#pragma once

#include <windows.h>

class HtmlSite;
struct IWebBrowser2;

class HtmlView {
 public:
  HtmlView();
  ~HtmlView();
  HtmlView(const HtmlView&) = delete;
  HtmlView& operator=(const HtmlView&) = delete;

  // Shows `text` over `textControl`; the text need stay valid only during
  // the call.
  void show(HINSTANCE instance, HWND textControl, const char* text);
  // Destroys the view's window; the text control stays hidden.
  void hideWindow();

  bool loaded() const { return loaded_; }

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void showPlain(HWND textControl, const char* text);
  // The browser's life in the view's window: created with the window (and
  // the text loaded), resized with it, closed when it is destroyed.
  void createBrowser(HWND window);
  void loadText();
  // The browser's document once it has one; null after the wait runs out.
  IDispatch* waitForDocument();
  void resizeBrowser(int width, int height);
  void closeBrowser();

  HINSTANCE instance_;
  HWND window_;
  HtmlSite* site_;
  IWebBrowser2* browser_;
  const char* text_;
  bool oleReady_;
  bool loaded_;
};
