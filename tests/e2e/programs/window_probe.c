/* Describes a dialog of another process for the end-to-end tests: waits
   until a visible top-level window with the given title exists, prints its
   rectangles, extended style and every control (id, place in the client
   area, size, extended style, visibility, text). With "cancel" after the
   title it presses the window's Cancel button instead.
   Usage: window_probe TITLE [cancel]. Exit code 1 when no such window
   showed up within a minute. */
#include <windows.h>
#include <stdio.h>

static void printText(const char* text) {
  putchar('"');
  for (; *text != 0; text++) {
    if (*text == '\r') fputs("\\r", stdout);
    else if (*text == '\n') fputs("\\n", stdout);
    else if (*text == '"' || *text == '\\') printf("\\%c", *text);
    else putchar(*text);
  }
  putchar('"');
}

int main(int argc, char** argv) {
  HWND dialog = NULL;
  int i;
  if (argc < 2) return 2;
  for (i = 0; i < 600 && dialog == NULL; i++) {
    dialog = FindWindowA(NULL, argv[1]);
    if (dialog != NULL && !IsWindowVisible(dialog)) dialog = NULL;
    if (dialog == NULL) Sleep(100);
  }
  if (dialog == NULL) {
    printf("no window \"%s\"\n", argv[1]);
    return 1;
  }
  if (argc > 2) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  /* Let the dialog finish its initialisation and paint. */
  Sleep(500);
  RECT window, client;
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  printf("window %ld %ld %ld %ld\n", window.left, window.top, window.right - window.left, window.bottom - window.top);
  printf("client %ld %ld\n", client.right, client.bottom);
  printf("exstyle 0x%lx\n", (unsigned long)GetWindowLongA(dialog, GWL_EXSTYLE));
  HWND child = GetWindow(dialog, GW_CHILD);
  for (i = 0; child != NULL && i < 512; i++, child = GetWindow(child, GW_HWNDNEXT)) {
    RECT rect;
    static char text[65536];
    GetWindowRect(child, &rect);
    MapWindowPoints(NULL, dialog, (POINT*)&rect, 2);
    DWORD_PTR length = 0;
    text[0] = 0;
    SendMessageTimeoutA(child, WM_GETTEXT, sizeof(text), (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &length);
    printf("control %d %ld %ld %ld %ld 0x%lx %s ", (int)(short)GetDlgCtrlID(child), rect.left, rect.top,
           rect.right - rect.left, rect.bottom - rect.top, (unsigned long)GetWindowLongA(child, GWL_EXSTYLE),
           IsWindowVisible(child) ? "visible" : "hidden");
    printText(text);
    putchar('\n');
  }
  fflush(stdout);
  return 0;
}
