// Where a translation's scale entry puts a dialog and its controls: the
// dialog's client area grows by the percentages while its frame keeps its
// size, and every control's place and size scale with the client area.
// Plain arithmetic on the rectangles the window system reports; signed
// divisions that drop the remainder.
#pragma once

struct LayoutRect {
  int left;
  int top;
  int right;
  int bottom;
};

struct LayoutPlacement {
  int x;
  int y;
  int width;
  int height;
};

class DialogScale {
 public:
  // `window`: the dialog's window rectangle in screen coordinates;
  // clientWidth / clientHeight: its client size; `dialogFrameHeight`: the
  // system's dialog frame height (taken off the vertical frame for the
  // controls); horizontal / vertical: the percentages.
  DialogScale(const LayoutRect& window, int clientWidth, int clientHeight, int dialogFrameHeight, int horizontal,
              int vertical);

  // The dialog's new outer size (its place stays).
  LayoutPlacement dialogSize() const;
  // The new place and size of a control, from its window rectangle in
  // screen coordinates, relative to the dialog's client area.
  LayoutPlacement control(const LayoutRect& child) const;

 private:
  LayoutRect window_;
  int clientWidth_;
  int clientHeight_;
  int frameWidth_;
  int frameHeight_;
  int dialogFrameHeight_;
  int horizontal_;
  int vertical_;
};
