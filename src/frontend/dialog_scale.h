// Where a translation's scale entry puts a dialog and its controls: the
// dialog's client area grows by the percentages while its frame keeps its
// size, and every control's place and size scale with the client area.
// Plain arithmetic on the rectangles the window system reports; signed
// divisions that drop the remainder.
#pragma once

// A rectangle in screen coordinates whose right and bottom are its last
// pixel column and row (one less than a Win32 RECT's).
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
  // `window`: the dialog's window rectangle; clientWidth / clientHeight:
  // its client size; `dialogFrameHeight`: the system's dialog frame height
  // (the frame below the client area, taken off the vertical frame for the
  // controls); horizontal / vertical: the percentages; `mirrored`: the
  // dialog has the right-to-left layout, where a control's x counts from
  // the client area's right edge.
  DialogScale(const LayoutRect& window, int clientWidth, int clientHeight, int dialogFrameHeight, int horizontal,
              int vertical, bool mirrored);

  // The dialog's new outer size (its place stays).
  LayoutPlacement dialogSize() const;
  // Where the dialog stands after its resize: the controls of a
  // right-to-left dialog keep their distance to its right edge, so they
  // moved with it.
  void setResizedWindow(const LayoutRect& window) { anchor_ = window; }
  // The new place and size of a control, from its window rectangle as it
  // is now, relative to the dialog's client area.
  LayoutPlacement control(const LayoutRect& child) const;

 private:
  LayoutRect window_;
  LayoutRect anchor_;
  int clientWidth_;
  int clientHeight_;
  int frameWidth_;
  int frameHeight_;
  int dialogFrameHeight_;
  int horizontal_;
  int vertical_;
  bool mirrored_;
};
