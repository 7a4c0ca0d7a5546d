/* Writes the whole text of one control of another process's window for the
   end-to-end tests, however long (window_probe cuts texts at 64 KiB): waits
   until a visible top-level window with the given title exists, then writes
   the control's text to standard output as it is, line ends included.
   Usage: pane_text TITLE ID. Exit code 1 when no such window showed up
   within a minute, 3 when it has no such control. */
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  HWND window = NULL;
  int i;
  if (argc < 3) return 2;
  for (i = 0; i < 600 && window == NULL; i++) {
    window = FindWindowA(NULL, argv[1]);
    if (window != NULL && !IsWindowVisible(window)) window = NULL;
    if (window == NULL) Sleep(100);
  }
  if (window == NULL) {
    fprintf(stderr, "no window \"%s\"\n", argv[1]);
    return 1;
  }
  HWND control = GetDlgItem(window, atoi(argv[2]));
  if (control == NULL) return 3;
  DWORD_PTR length = 0;
  SendMessageTimeoutA(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
  char* text = (char*)malloc(length + 2);
  if (text == NULL) return 4;
  DWORD_PTR copied = 0;
  text[0] = 0;
  SendMessageTimeoutA(control, WM_GETTEXT, length + 1, (LPARAM)text, SMTO_ABORTIFHUNG, 30000, &copied);
  _setmode(_fileno(stdout), _O_BINARY); /* the line ends as the pane holds them */
  fwrite(text, 1, copied, stdout);
  fflush(stdout);
  free(text);
  return 0;
}
