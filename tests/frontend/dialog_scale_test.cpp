#include <gtest/gtest.h>

#include "frontend/dialog_scale.h"

namespace {

// A dialog as the window system reports it: window rectangle 300 x 200 at
// (40, 30) on the screen with a 3-pixel frame and a 22-pixel caption, so
// the client area is 294 x 172 and starts at (43, 55).
const LayoutRect kWindow = {40, 30, 340, 230};
const int kClientWidth = 294;
const int kClientHeight = 172;
const int kDialogFrame = 3;

bool samePlacement(const LayoutPlacement& a, const LayoutPlacement& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(DialogScale, DialogGrowsByTheClientAreaOnly) {
  struct Case {
    int horizontal;
    int vertical;
    int width;
    int height;
  };
  // The frame (7 x 29 as measured with the rectangle's far edge counted)
  // keeps its size; the client area scales.
  const Case cases[] = {
      {100, 100, 294 + 7, 172 + 29},
      {120, 100, 352 + 7, 172 + 29},  // 294 * 1.2 = 352.8, the remainder dropped
      {100, 150, 294 + 7, 258 + 29},
      {50, 75, 147 + 7, 129 + 29},
      {0, 0, 7, 29},
  };
  for (const Case& c : cases) {
    DialogScale scale(kWindow, kClientWidth, kClientHeight, kDialogFrame, c.horizontal, c.vertical);
    const LayoutPlacement size = scale.dialogSize();
    EXPECT_EQ(size.x, kWindow.left) << c.horizontal << "*" << c.vertical;
    EXPECT_EQ(size.y, kWindow.top) << c.horizontal << "*" << c.vertical;
    EXPECT_EQ(size.width, c.width) << c.horizontal << "*" << c.vertical;
    EXPECT_EQ(size.height, c.height) << c.horizontal << "*" << c.vertical;
  }
}

TEST(DialogScale, ControlsScaleFromTheClientOrigin) {
  struct Case {
    LayoutRect child;  // screen coordinates
    int horizontal;
    int vertical;
    LayoutPlacement expected;
  };
  // Client-relative origin: x = left - 40 - 7 / 2, y = top - 30 - (29 - 3).
  const Case cases[] = {
      // Unscaled: the place relative to the client area, sizes with the far edge.
      {{143, 76, 193, 90}, 100, 100, {100, 20, 51, 15}},
      // 120 * 100 widens and moves right, heights and rows stay.
      {{143, 76, 193, 90}, 120, 100, {120, 20, 61, 15}},
      // Vertical only.
      {{143, 76, 193, 90}, 100, 200, {100, 40, 51, 30}},
      // Shrinking drops the remainders.
      {{143, 76, 193, 90}, 33, 33, {33, 6, 16, 4}},
      // A control that reaches left of and above the client area: the
      // divisions are signed and drop the remainder towards zero.
      {{38, 51, 60, 60}, 150, 150, {-7, -7, 34, 15}},
  };
  for (const Case& c : cases) {
    DialogScale scale(kWindow, kClientWidth, kClientHeight, kDialogFrame, c.horizontal, c.vertical);
    const LayoutPlacement got = scale.control(c.child);
    EXPECT_TRUE(samePlacement(got, c.expected))
        << c.horizontal << "*" << c.vertical << " at " << c.child.left << "," << c.child.top << ": got " << got.x
        << "," << got.y << " " << got.width << "x" << got.height;
  }
}

TEST(DialogScale, DialogOnAMonitorLeftOfThePrimary) {
  // Negative screen coordinates only shift both rectangles.
  const LayoutRect window = {-1000, -300, -700, -100};
  DialogScale scale(window, kClientWidth, kClientHeight, kDialogFrame, 120, 100);
  const LayoutPlacement size = scale.dialogSize();
  EXPECT_EQ(size.width, 352 + 7);
  EXPECT_EQ(size.height, 172 + 29);
  const LayoutPlacement control = scale.control({-897, -254, -847, -240});
  EXPECT_TRUE(samePlacement(control, {120, 20, 61, 15}));
}

}  // namespace
