#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/html_view.h"
#include "window_test_support.h"

namespace {

const int kTextId = 11;

INT_PTR CALLBACK plainProcedure(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The fallback is what a system without an HTML engine shows (Wine here);
// where a browser took the page, there is no fallback to look at.
class HtmlFallback : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_WINDOWS();
    DialogTemplate layout(L"Pane", 200, 120);
    layout.addControl(0x81, L"", kTextId, WS_BORDER | ES_MULTILINE | ES_READONLY, 7, 7, 186, 100);
    dialog_ = layout.create(plainProcedure);
    ASSERT_NE(dialog_, nullptr);
    text_ = GetDlgItem(dialog_, kTextId);
  }
  void TearDown() override {
    if (dialog_ != nullptr) DestroyWindow(dialog_);
  }

  // Shows `text` and returns what the text control holds, or skips when a
  // browser took it.
  std::string shown(HtmlView& view, const char* text) {
    view.show(GetModuleHandleA(nullptr), text_, text);
    if (view.loaded()) return "<loaded>";
    return windowText(text_);
  }

  HWND dialog_ = nullptr;
  HWND text_ = nullptr;
};

TEST_F(HtmlFallback, TextControlShowsThePlainText) {
  HtmlView view;
  struct Case {
    const char* text;
    const char* plain;
  };
  const Case cases[] = {
      // HTML: tags go, paragraphs end with an empty line, entities go.
      {"<p>One</p><p>Two &amp; three</p>", "One\r\n\r\nTwo three\r\n\r\n"},
      // Plain text goes through HTML: an empty line stays one line break,
      // the second of two spaces was "&nbsp;".
      {"First line\r\n\r\nSecond  word", "First line\r\nSecond word"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string got = shown(view, c.text);
    if (got == "<loaded>") GTEST_SKIP() << "a browser took the page";
    EXPECT_EQ(got, c.plain) << c.text;
    // Shown again (the dialog itself stays hidden in these tests).
    EXPECT_NE(GetWindowLongA(text_, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(FindWindowExA(dialog_, nullptr, "VokHtmlClassName", nullptr), nullptr);
  }
}

TEST_F(HtmlFallback, EachShowReplacesTheLast) {
  HtmlView view;
  if (shown(view, "<b>first</b>") == "<loaded>") GTEST_SKIP() << "a browser took the page";
  EXPECT_EQ(shown(view, nullptr), "");
  EXPECT_EQ(shown(view, "<i>third</i>"), "third");
  view.hideWindow();
  EXPECT_EQ(windowText(text_), "third");
}

}  // namespace
