/*
 * Tests how the installer's dialog hook translates and reshapes a dialog while it is created.
 * Caption and control texts are looked up in the installer's message table by the dialog name and
 * their English text. An entry under the empty text scales the client area and every control by
 * percentages, and a table that switches "LTR" to "RTL" mirrors the layout. Each test builds the
 * same in-memory template and sets installer().messages before creating it; the fixture destroys
 * every dialog and clears the table afterwards. Block lines are built with messageKey, so no key
 * is written out by hand.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/dialog_hook.h"
#include "app/installer.h"
#include "frontend/message_table.h"
#include "support/temp_folder.h"
#include "window_test_support.h"

namespace {

const char kDialogName[] = "TESTDLG";
const WORD kStatic = 0x82;
const WORD kEdit = 0x81;
const WORD kButton = 0x80;
const int kLabelId = 10;
const int kEditId = 11;

// The hook sees every message; returning TRUE for WM_INITDIALOG lets the system give the default
// focus.
INT_PTR CALLBACK testProcedure(HWND dialog, UINT message, WPARAM, LPARAM) {
  dialogHook(dialog, message, kDialogName);
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Four controls, created in the order kControlIds lists them.
DialogTemplate testTemplate() {
  DialogTemplate dialog(L"Test dialog", 200, 100);
  dialog.addControl(kStatic, L"&Name of the thing", kLabelId, SS_LEFT, 7, 7, 100, 8);
  dialog.addControl(kEdit, L"", kEditId, WS_BORDER, 7, 20, 186, 12);
  dialog.addControl(kButton, L"&Yes", IDOK, BS_DEFPUSHBUTTON, 90, 79, 50, 14);
  dialog.addControl(kButton, L"Cancel", IDCANCEL, BS_PUSHBUTTON, 143, 79, 50, 14);
  return dialog;
}

// A line of a decoded messages block: the key of the text, its translation.
std::string line(const char* context, const std::string& text, const std::string& translation) {
  // Room for the key messageKey writes plus its terminator.
  char key[9];
  messageKey(kKindDialog, context, text.c_str(), key);
  // In a decoded block each entry is key="translation" and ends with a form feed, like the block's
  // header line.
  return std::string(key) + "=\"" + translation + "\"\f";
}

struct Layout {
  int clientWidth;
  int clientHeight;
  RECT controls[4];
};

// Same order as Layout::controls, so index i names the same control in both.
const int kControlIds[4] = {kLabelId, kEditId, IDOK, IDCANCEL};

Layout layoutOf(HWND dialog) {
  Layout layout;
  RECT client;
  GetClientRect(dialog, &client);
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  layout.clientWidth = client.right;
  layout.clientHeight = client.bottom;
  for (int i = 0; i < 4; i++) layout.controls[i] = childRect(GetDlgItem(dialog, kControlIds[i]));
  return layout;
}

class LocalizeDialog : public testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_WINDOWS(); }
  void TearDown() override {
    for (HWND dialog : dialogs_) DestroyWindow(dialog);
    // installer() is shared by all tests; clearing it keeps a table from reaching the next test.
    installer().messages = nullptr;
  }

  // Opens the test dialog with `table` as the installer's messages (none
  // when null).
  HWND open(MessageTable* table) {
    installer().messages = table;
    // The hook runs during creation, so the texts and sizes are final when create returns.
    HWND dialog = testTemplate().create(testProcedure);
    EXPECT_NE(dialog, nullptr);
    dialogs_.push_back(dialog);
    return dialog;
  }

  std::vector<HWND> dialogs_;
};

TEST_F(LocalizeDialog, CaptionAndControlsByTheirEnglishTextAndTheDialogName) {
  MessageTable table;
  // Only keys built with kDialogName apply; the empty-text line is the scale entry, and 100*100
  // leaves every size unchanged.
  const std::string block = "***messages***\f" + line(kDialogName, "Test dialog", "Testdialog") +
                            line(kDialogName, "&Yes", "&Ja") + line("OTHERDLG", "Cancel", "Abbrechen") +
                            line(kDialogName, "", "100*100");
  table.setBlock(block.c_str());
  HWND dialog = open(&table);
  EXPECT_EQ(windowText(dialog), "Testdialog");
  EXPECT_EQ(windowText(GetDlgItem(dialog, IDOK)), "&Ja");
  // Keyed for another dialog, or not in the block: the template's text.
  EXPECT_EQ(windowText(GetDlgItem(dialog, IDCANCEL)), "Cancel");
  EXPECT_EQ(windowText(GetDlgItem(dialog, kLabelId)), "&Name of the thing");
  // An empty control text is not looked up: it would find the scale entry.
  EXPECT_EQ(windowText(GetDlgItem(dialog, kEditId)), "");
}

TEST_F(LocalizeDialog, WithoutMessagesTheTemplateStays) {
  HWND dialog = open(nullptr);
  EXPECT_EQ(windowText(dialog), "Test dialog");
  EXPECT_EQ(windowText(GetDlgItem(dialog, IDOK)), "&Yes");
  EXPECT_EQ(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
}

TEST_F(LocalizeDialog, ScaleEntryScalesTheClientAreaAndEveryControl) {
  struct Case {
    const char* entry;
    int horizontal;
    int vertical;
  };
  // Entries read horizontal*vertical in percent; the expected values use the same truncating
  // division, e.g. a 187-pixel width at 80 percent gives 149.
  const Case cases[] = {{"150*100", 150, 100}, {"100*80", 100, 80}, {"90*125", 90, 125}};
  // The unscaled layout every case is measured against.
  const Layout before = layoutOf(open(nullptr));
  for (const Case& c : cases) {
    MessageTable table;
    table.setBlock(("***messages***\f" + line(kDialogName, "", c.entry)).c_str());
    const Layout after = layoutOf(open(&table));
    EXPECT_EQ(after.clientWidth, before.clientWidth * c.horizontal / 100) << c.entry;
    EXPECT_EQ(after.clientHeight, before.clientHeight * c.vertical / 100) << c.entry;
    for (int i = 0; i < 4; i++) {
      const RECT& was = before.controls[i];
      const RECT& is = after.controls[i];
      EXPECT_EQ(is.left, was.left * c.horizontal / 100) << c.entry << " control " << kControlIds[i];
      EXPECT_EQ(is.top, was.top * c.vertical / 100) << c.entry << " control " << kControlIds[i];
      EXPECT_EQ(is.right - is.left, (was.right - was.left) * c.horizontal / 100)
          << c.entry << " control " << kControlIds[i];
      EXPECT_EQ(is.bottom - is.top, (was.bottom - was.top) * c.vertical / 100)
          << c.entry << " control " << kControlIds[i];
    }
  }
}

class RightToLeft : public LocalizeDialog {
 protected:
  // A table loaded from a file whose messages block holds `lines` and the
  // switch of "LTR" to "RTL".
  void loadMirrored(MessageTable& table, const std::string& lines) {
    const std::string path = folder_.path("messages.bin");
    std::ofstream file(path, std::ios::binary);
    // Filler before the marker, so the block has to be found inside the file; entries end in a
    // newline and a NUL ends the block.
    file << std::string(100, 'x') << "***messages***\r\n";
    file << lines;
    file << std::string(1, '\0');
    file.close();
    table.load(path.c_str(), false);
    // The "LTR" key translated to "RTL" is what switches the table to right-to-left.
    ASSERT_TRUE(table.rightToLeft());
  }

  static std::string fileLine(const char* context, const std::string& text, const std::string& translation) {
    std::string decoded = line(context, text, translation);
    // Lines in the file end with a newline where the decoded form has a form feed.
    decoded.back() = '\n';
    return decoded;
  }

  TempFolder folder_;
};

TEST_F(RightToLeft, DialogAndControlsMirrored) {
  MessageTable table;
  loadMirrored(table, fileLine("LTR", "LTR", "RTL"));
  HWND dialog = open(&table);
  EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
  for (int id : kControlIds)
    EXPECT_NE(GetWindowLongA(GetDlgItem(dialog, id), GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0) << "control " << id;
}

// With WS_EX_LAYOUTRTL, left counts from the right edge, so scaling keeps each control's
// proportional distance from that edge.
TEST_F(RightToLeft, ScaledControlsKeepTheirPlaceFromTheRightEdge) {
  MessageTable plain;
  loadMirrored(plain, fileLine("LTR", "LTR", "RTL"));
  const Layout before = layoutOf(open(&plain));
  MessageTable scaled;
  loadMirrored(scaled, fileLine("LTR", "LTR", "RTL") + fileLine(kDialogName, "", "150*100"));
  const Layout after = layoutOf(open(&scaled));
  EXPECT_EQ(after.clientWidth, before.clientWidth * 150 / 100);
  for (int i = 0; i < 4; i++) {
    // Mirrored client coordinates count from the right edge.
    EXPECT_EQ(after.controls[i].left, before.controls[i].left * 150 / 100) << "control " << kControlIds[i];
    EXPECT_EQ(after.controls[i].right - after.controls[i].left,
              (before.controls[i].right - before.controls[i].left) * 150 / 100)
        << "control " << kControlIds[i];
  }
}

}  // namespace
