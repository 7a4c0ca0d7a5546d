/*
 * Scales a dialog by two percentages. The constructor measures the frame as window size minus
 * client size. dialogSize grows only the client part. control maps each child rectangle, measured
 * against anchor_, into client coordinates before scaling.
 */
#include "frontend/dialog_scale.h"

DialogScale::DialogScale(const LayoutRect& window, int clientWidth, int clientHeight, int dialogFrameHeight,
                         int horizontal, int vertical, bool mirrored)
    : window_(window),
      anchor_(window),
      clientWidth_(clientWidth),
      clientHeight_(clientHeight),
      frameWidth_(window.right - window.left + 1 - clientWidth),
      frameHeight_(window.bottom - window.top + 1 - clientHeight),
      dialogFrameHeight_(dialogFrameHeight),
      horizontal_(horizontal),
      vertical_(vertical),
      mirrored_(mirrored) {}

LayoutPlacement DialogScale::dialogSize() const {
  LayoutPlacement size;
  size.x = window_.left;
  size.y = window_.top;
  size.width = clientWidth_ * horizontal_ / 100 + frameWidth_;
  size.height = clientHeight_ * vertical_ / 100 + frameHeight_;
  return size;
}

LayoutPlacement DialogScale::control(const LayoutRect& child) const {
  // The caption and the upper frame stand above the client area, half the
  // horizontal frame on each side of it.
  const int aboveClient = frameHeight_ - dialogFrameHeight_;
  const int besideClient = frameWidth_ / 2;
  // With anchor_.left 100, a half-frame of 5 and child.left 120, the offset is 15, which becomes
  // 22 at 150 percent after truncation.
  const int offset = mirrored_ ? anchor_.right - besideClient - child.right : child.left - anchor_.left - besideClient;
  LayoutPlacement placement;
  placement.x = offset * horizontal_ / 100;
  placement.y = (child.top - anchor_.top - aboveClient) * vertical_ / 100;
  placement.width = (child.right - child.left + 1) * horizontal_ / 100;
  placement.height = (child.bottom - child.top + 1) * vertical_ / 100;
  return placement;
}
