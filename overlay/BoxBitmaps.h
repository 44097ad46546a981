#pragma once

#include <QSize>

#include <optional>

#include "platform/gfx/Image.h"

namespace vidlark {

// The small bitmaps that shape and light the corner boxes. Each one is drawn with the unrounded width and height
// into a bitmap whose sides are rounded half away from zero (at least 1 pixel), lowest row at y = 0, so a box of
// 415.6 x 236.4 gets a 416 x 236 bitmap with the shape's right edge partly covering the last column and its top
// 0.4 cut off.

// The bitmap size for a shape of width x height; nothing when a side would exceed kMaxBoxBitmapSide (such a box
// reaches far beyond any frame, and a bitmap of it would cost hundreds of megabytes), which the makers below treat
// as a bitmap that cannot be made.
inline constexpr int kMaxBoxBitmapSide = 8192;
std::optional<QSize> boxBitmapSize(double width, double height);

// Grey mask: white inside the rounded rectangle 0, 0, width, height, black outside. A white rectangle of the box
// (square corners) when the bitmap cannot be made.
gfx::Image makeRoundedMask(double width, double height, double cornerRadius);

// A transparent bitmap with a 1-unit stroke of white at alpha 0.35 along the rounded rectangle inset by 1.5, with
// the radius reduced by 1.5 (square corners when that leaves none). Empty when the bitmap cannot be made.
gfx::Image makeHighlightEdge(double width, double height, double cornerRadius);

// Grey ramp: white on the top row down to black on the bottom row. Empty when the bitmap cannot be made.
gfx::Image makeReflectionGradient(double width, double height);

}  // namespace vidlark
