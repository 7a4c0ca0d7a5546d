// The installer's main window STARTDLG: its initialisation reads the script
// and prepares everything, its Install button runs the installation, and its
// text pane becomes the log of the extraction.
#pragma once

#include <windows.h>

INT_PTR CALLBACK mainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Appends a line to the text pane (an error line in bold dark red). The
// first line replaces the script's text by the log at once; the lines
// themselves reach the pane in batches (see LogBatch).
void appendLogLine(const char* text, bool isError);
// Sets the progress bar (0 to 100), with the next batch.
void showProgress(int percent);
// Hands the waiting lines and the bar position to the window now: before
// anything the user is asked or shown, and at the end of a run.
void flushLog();
// Takes and dispatches one waiting window message; returns at once when
// there is none.
void pumpOneMessage();
// After a fatal error: the window shows its log with "Close" and the process
// waits until the user has closed it.
void waitForClose();
