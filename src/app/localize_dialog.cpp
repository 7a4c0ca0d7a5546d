#include "app/localize_dialog.h"

#include "app/installer.h"
#include "common/strings.h"
#include "frontend/dialog_scale.h"
#include "frontend/message_table.h"

namespace {

// More controls than any of the installer's dialogs has; the walk stops
// there even if the window list were to loop.
const int kControlLimit = 512;

// A window rectangle by its last pixel: RECT's right and bottom lie one
// past it.
LayoutRect layoutRect(const RECT& rect) {
  LayoutRect result = {static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right) - 1,
                       static_cast<int>(rect.bottom) - 1};
  return result;
}

// Replaces the window's text by its translation, if it has a text.
void translateWindowText(MessageTable* messages, HWND window, const char* dialogName) {
  char text[kDialogTextCapacity];
  if (GetWindowTextA(window, text, kDialogTextCapacity) <= 0) return;
  char translated[kDialogTextCapacity];
  messages->translate(text, translated, kDialogTextCapacity, dialogName, kKindDialog);
  if (equalText(text, translated) != 0) SetWindowTextA(window, translated);
}

}  // namespace

void localizeDialog(HWND dialog, const char* dialogName) {
  MessageTable* messages = installer().messages;
  // Without a table every text is the template's own and nothing scales.
  if (messages == nullptr || !messages->hasBlock() || dialogName == nullptr) return;

  int horizontal = 100;
  int vertical = 100;
  const bool scaled = messages->dialogScale(dialogName, &horizontal, &vertical);

  RECT window;
  RECT client;
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  const bool mirrored = (GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
  DialogScale scale(layoutRect(window), client.right, client.bottom, GetSystemMetrics(SM_CYDLGFRAME),
                          horizontal, vertical, mirrored);
  if (scaled) {
    const LayoutPlacement size = scale.dialogSize();
    SetWindowPos(dialog, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(dialog, &window);
    scale.setResizedWindow(layoutRect(window));
  }

  translateWindowText(messages, dialog, dialogName);

  HWND first = GetWindow(dialog, GW_CHILD);
  HWND child = first;
  for (int n = 0; child != nullptr && n < kControlLimit; n++) {
    translateWindowText(messages, child, dialogName);
    if (scaled) {
      RECT rect;
      GetWindowRect(child, &rect);
      const LayoutPlacement place = scale.control(layoutRect(rect));
      SetWindowPos(child, nullptr, place.x, place.y, place.width, place.height, SWP_NOZORDER);
    }
    child = GetWindow(child, GW_HWNDNEXT);
    if (child == first) break;
  }
}
