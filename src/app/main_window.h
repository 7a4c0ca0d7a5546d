// The installer's main window STARTDLG: its initialisation reads the script
// and prepares everything, its Install button runs the installation, and its
// text pane becomes the log of the extraction.
#pragma once

#include <windows.h>

INT_PTR CALLBACK mainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Appends a line to the text pane (an error line in bold dark red). The
// first line replaces the script's text by the log.
void appendLogLine(const char* text, bool isError);
// Sets the progress bar (0 to 100).
void showProgress(int percent);
// Takes and dispatches one waiting window message; returns at once when
// there is none.
void pumpOneMessage();
// After a fatal error: the window shows its log with "Close" and the process
// waits until the user has closed it.
void waitForClose();
