// The installer's process-wide state beside the session record: the module,
// its icon and picture, the windows, the message table and the two HTML
// panes. One record for the whole run; zero until start-up fills it.
#pragma once

#include <windows.h>

#include "frontend/sfx_session.h"

class HtmlView;
class LogBatch;
class MessageTable;

struct Installer {
  HINSTANCE instance;
  HICON appIcon;
  HBITMAP sideBitmap;
  // The main window while it exists; owner of prompts and message boxes.
  HWND mainWindow;
  // Set with mainWindow and never cleared: owner of the write-retry prompt.
  HWND ownerWindow;
  SfxSession session;
  // Built by the main routine and alive until exit.
  MessageTable* messages;
  // The panes of the main window and of the license dialog; null while the
  // main window does not exist.
  HtmlView* textView;
  HtmlView* licenseView;
  // The log lines and progress position waiting for the main window; null
  // while the main window does not exist.
  LogBatch* logBatch;
};

// The one record (static storage, zero-filled).
Installer& installer();

// The translated text of a message id (one of eight ring buffers).
const char* messageText(int id);
