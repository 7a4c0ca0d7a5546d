#include <gtest/gtest.h>

#include <string>

#include "frontend/dialog_scale.h"

namespace {

// A dialog as the window system reports it: 300 x 200 pixels at (40, 30) on
// the screen with a 3-pixel frame and a 22-pixel caption, so the client
// area is 294 x 172 and starts at (43, 55). Rectangles name their last
// pixel.
const LayoutRect kWindow = {40, 30, 339, 229};
const int kClientWidth = 294;
const int kClientHeight = 172;
const int kDialogFrame = 3;
// A control at (100, 20) in the client area, 50 x 15 pixels.
const LayoutRect kControl = {143, 75, 192, 89};

bool samePlacement(const LayoutPlacement& a, const LayoutPlacement& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string describe(const LayoutPlacement& p) {
  return std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(p.width) + "x" +
         std::to_string(p.height);
}

TEST(DialogScale, DialogGrowsByTheClientAreaOnly) {
  struct Case {
    int horizontal;
    int vertical;
    int width;
    int height;
  };
  // The frame (6 x 28) keeps its size; the client area scales.
  const Case cases[] = {
      {100, 100, 300, 200},
      {120, 100, 352 + 6, 200},  // 294 * 1.2 = 352.8, the remainder dropped; the height stays
      {100, 150, 300, 258 + 28},
      {50, 75, 147 + 6, 129 + 28},
      {0, 0, 6, 28},
  };
  for (const Case& c : cases) {
    for (bool mirrored : {false, true}) {
      DialogScale scale(kWindow, kClientWidth, kClientHeight, kDialogFrame, c.horizontal, c.vertical, mirrored);
      const LayoutPlacement size = scale.dialogSize();
      EXPECT_TRUE(samePlacement(size, {kWindow.left, kWindow.top, c.width, c.height}))
          << c.horizontal << "*" << c.vertical << ": " << describe(size);
    }
  }
}

TEST(DialogScale, ControlsScaleFromTheClientOrigin) {
  struct Case {
    LayoutRect child;
    int horizontal;
    int vertical;
    bool mirrored;
    LayoutPlacement expected;
  };
  const Case cases[] = {
      // Unscaled: the place in the client area and the size in pixels.
      {kControl, 100, 100, false, {100, 20, 50, 15}},
      // 120 * 100 widens and moves right; heights and rows stay.
      {kControl, 120, 100, false, {120, 20, 60, 15}},
      {kControl, 100, 200, false, {100, 40, 50, 30}},
      // Shrinking drops the remainders.
      {kControl, 33, 33, false, {33, 6, 16, 4}},
      // Reaching left of and above the client area: signed divisions drop
      // the remainder towards zero.
      {{38, 51, 60, 60}, 150, 150, false, {-7, -6, 34, 15}},
      // Right-to-left: x counts from the client area's right edge (294 - 150).
      {kControl, 100, 100, true, {144, 20, 50, 15}},
      {kControl, 120, 100, true, {172, 20, 60, 15}},
  };
  for (const Case& c : cases) {
    DialogScale scale(kWindow, kClientWidth, kClientHeight, kDialogFrame, c.horizontal, c.vertical, c.mirrored);
    const LayoutPlacement got = scale.control(c.child);
    EXPECT_TRUE(samePlacement(got, c.expected))
        << c.horizontal << "*" << c.vertical << (c.mirrored ? " mirrored" : "") << " at " << c.child.left << ","
        << c.child.top << ": got " << describe(got) << ", expected " << describe(c.expected);
  }
}

TEST(DialogScale, RightToLeftControlsMovedWithTheResizedDialog) {
  // The dialog grew by 58 pixels to the right; its mirrored controls kept
  // their distance to its right edge and are measured there.
  DialogScale scale(kWindow, kClientWidth, kClientHeight, kDialogFrame, 120, 100, true);
  const LayoutPlacement size = scale.dialogSize();
  const int growth = size.width - (kWindow.right - kWindow.left + 1);
  ASSERT_EQ(growth, 58);
  scale.setResizedWindow({kWindow.left, kWindow.top, kWindow.right + growth, kWindow.bottom});
  const LayoutRect moved = {kControl.left + growth, kControl.top, kControl.right + growth, kControl.bottom};
  EXPECT_TRUE(samePlacement(scale.control(moved), {172, 20, 60, 15})) << describe(scale.control(moved));
  // Left-to-right controls stay where they were: the left edge is the anchor.
  DialogScale leftToRight(kWindow, kClientWidth, kClientHeight, kDialogFrame, 120, 100, false);
  leftToRight.setResizedWindow({kWindow.left, kWindow.top, kWindow.right + growth, kWindow.bottom});
  EXPECT_TRUE(samePlacement(leftToRight.control(kControl), {120, 20, 60, 15}));
}

TEST(DialogScale, DialogOnAMonitorLeftOfThePrimary) {
  // Negative screen coordinates only shift both rectangles.
  const LayoutRect window = {-1000, -300, -701, -101};
  DialogScale scale(window, kClientWidth, kClientHeight, kDialogFrame, 120, 100, false);
  EXPECT_TRUE(samePlacement(scale.dialogSize(), {-1000, -300, 352 + 6, 200}));
  const LayoutPlacement control = scale.control({-897, -255, -848, -241});
  EXPECT_TRUE(samePlacement(control, {120, 20, 60, 15})) << describe(control);
}

}  // namespace
