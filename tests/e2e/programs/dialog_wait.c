/* Waits until a dialog of another process shows a given state, for the
   end-to-end tests that drive the system's own dialogs with the keyboard
   and cannot see otherwise what a key press did:
     dialog_wait SECONDS TITLE control ID TEXT  control ID reads TEXT
     dialog_wait SECONDS TITLE shows TEXT       some control reads TEXT
     dialog_wait SECONDS TITLE selections NAME...
       the selected item of the dialog's tree view reads each NAME in turn;
       "ok" is printed as each is reached, "again" and the text seen when
       one has not been reached within the seconds given (the test types it
       once more), "failed" and the text seen after the third time.
   The dialog is the visible top-level window of that title. Exit code 0
   once the state is reached; 1, with what was read last, when it was not
   reached in time; 2 for a wrong command line. */
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define TEXT_CAPACITY 4096

/* The tree view's type-ahead search takes keys typed within a moment of
   each other as one name: after a match the next name the test types must
   start a search of its own. */
#define TYPE_AHEAD_PAUSE_MS 1000

static HWND findDialog(const char* title) {
  HWND dialog = FindWindowA(NULL, title);
  return dialog != NULL && IsWindowVisible(dialog) ? dialog : NULL;
}

static BOOL CALLBACK findTree(HWND child, LPARAM found) {
  char name[64];
  if (GetClassNameA(child, name, sizeof(name)) > 0 && lstrcmpiA(name, WC_TREEVIEWA) == 0) {
    *(HWND*)found = child;
    return FALSE;
  }
  return TRUE;
}

static void controlText(HWND control, char* text) {
  DWORD_PTR length = 0;
  text[0] = 0;
  if (!SendMessageTimeoutA(control, WM_GETTEXT, TEXT_CAPACITY, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &length))
    text[0] = 0;
  text[TEXT_CAPACITY - 1] = 0;
}

/* The item structure and its text buffer must live in the dialog's own
   process for the tree view to fill them in. */
static void selectedItemText(HWND dialog, char* text) {
  HWND tree = NULL;
  DWORD processId = 0;
  HANDLE process;
  char* remote;
  TVITEMA item;
  HTREEITEM selected;
  DWORD_PTR result = 0;

  strcpy(text, "(no tree view)");
  EnumChildWindows(dialog, findTree, (LPARAM)&tree);
  if (tree == NULL) return;
  strcpy(text, "(no selection)");
  selected = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
  if (selected == NULL) return;
  GetWindowThreadProcessId(tree, &processId);
  process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
  if (process == NULL) {
    strcpy(text, "(process not open)");
    return;
  }
  remote = VirtualAllocEx(process, NULL, sizeof(item) + TEXT_CAPACITY, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (remote != NULL) {
    memset(&item, 0, sizeof(item));
    item.mask = TVIF_TEXT;
    item.hItem = selected;
    item.pszText = remote + sizeof(item);
    item.cchTextMax = TEXT_CAPACITY;
    if (WriteProcessMemory(process, remote, &item, sizeof(item), NULL) &&
        SendMessageTimeoutA(tree, TVM_GETITEMA, 0, (LPARAM)remote, SMTO_ABORTIFHUNG, 5000, &result) && result &&
        ReadProcessMemory(process, remote + sizeof(item), text, TEXT_CAPACITY, NULL)) {
      text[TEXT_CAPACITY - 1] = 0;
    } else {
      strcpy(text, "(item not read)");
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
}

static BOOL anyControlShows(HWND dialog, const char* wanted, char* text) {
  HWND child = GetWindow(dialog, GW_CHILD);
  int i;
  for (i = 0; child != NULL && i < 512; i++, child = GetWindow(child, GW_HWNDNEXT)) {
    controlText(child, text);
    if (strcmp(text, wanted) == 0) return TRUE;
  }
  strcpy(text, "(no such control)");
  return FALSE;
}

/* Waits up to limit milliseconds until the dialog's state is reached;
   text holds what was read last. */
static BOOL waitFor(const char* title, DWORD limit, const char* mode, int id, const char* wanted, char* text) {
  DWORD start = GetTickCount();
  strcpy(text, "(no window)");
  for (;;) {
    HWND dialog = findDialog(title);
    if (dialog != NULL) {
      if (strcmp(mode, "control") == 0) {
        controlText(GetDlgItem(dialog, id), text);
        if (strcmp(text, wanted) == 0) return TRUE;
      } else if (strcmp(mode, "shows") == 0) {
        if (anyControlShows(dialog, wanted, text)) return TRUE;
      } else {
        selectedItemText(dialog, text);
        if (strcmp(text, wanted) == 0) return TRUE;
      }
    }
    if (GetTickCount() - start >= limit) return FALSE;
    Sleep(100);
  }
}

int main(int argc, char** argv) {
  static char text[TEXT_CAPACITY];
  DWORD limit;
  const char* title;
  const char* mode;
  int i;

  if (argc < 5) return 2;
  limit = (DWORD)atoi(argv[1]) * 1000;
  title = argv[2];
  mode = argv[3];
  if (strcmp(mode, "control") == 0) {
    if (argc < 6) return 2;
    if (waitFor(title, limit, mode, atoi(argv[4]), argv[5], text)) return 0;
  } else if (strcmp(mode, "shows") == 0) {
    if (waitFor(title, limit, mode, 0, argv[4], text)) return 0;
  } else if (strcmp(mode, "selections") == 0) {
    for (i = 4; i < argc; i++) {
      int round = 1;
      while (!waitFor(title, limit, mode, 0, argv[i], text)) {
        if (round++ == 3) {
          printf("failed %s\n", text);
          return 1;
        }
        printf("again %s\n", text);
        fflush(stdout);
      }
      Sleep(TYPE_AHEAD_PAUSE_MS);
      printf("ok\n");
      fflush(stdout);
    }
    return 0;
  } else {
    return 2;
  }
  printf("%s\n", text);
  return 1;
}
