#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace vidlark::gfx {

// Colour fringes: a copy of `picture` holding only its red channel (and alpha) moved sideways by `redShift` pixels,
// screened over a copy holding only its blue channel moved by `blueShift`, and that screened over the picture; the
// result cropped to `crop`. The same picture as that chain of colour matrices, translations, screens and a crop,
// worked out in one pass without the moved copies being written out.
Image channelFringesScreened(const Image& picture, double redShift, double blueShift, const Rect& crop);

// Split channels: a copy of `picture` holding only its red channel (and alpha) moved sideways by `redShift` pixels,
// screened over a copy holding only its green channel, and that over a copy holding only its blue channel moved by
// `blueShift`; the result cropped to `crop`. Whole-pixel moves are worked out in one pass, to the bit as that chain
// of colour matrices, translations, screens and a crop gives them; other moves take the chain.
Image channelsSplitScreened(const Image& picture, double redShift, double blueShift, const Rect& crop);

}  // namespace vidlark::gfx
