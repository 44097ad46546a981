#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// Sparse bright dots out of the noise generator, for the snowflakes and the embers.
//
// A steep contrast-and-brightness grade on the noise is meant to keep only the few values near the top. Run
// literally in the working space it does not: the grade's output is not clamped, so the vast majority of pixels
// turn strongly negative and the following blur drowns the dots in them; the generator's alpha is noise too, so
// the grade's unpremultiplied colour (value / alpha) exceeds the cut-off in about half the pixels; and the few
// values that pass reach only a few thousandths. The threshold below keeps the grade's cut-off and turns what
// passes into a white dot of full strength on opaque black. One channel of the noise decides, so that a dot is
// white rather than a red, green or blue dot that the later luma-driven colouring would mostly lose.

// The noise value at which a grade of `contrast` (about 0.5) then `brightness` reaches black.
double dotCutOff(double contrast, double brightness);

// The noise's first channel x (as the generator stores it) becomes the grey
// strength * clamp((x - cutOff) / (1 - cutOff), 0, 1); the result is opaque, over `extent`. The empty image when
// the kernel cannot be made or gives nothing.
gfx::Image dotThreshold(const gfx::Image& noise, const gfx::Rect& extent, double cutOff, double strength);

// As dotThreshold, but every value above the cut-off becomes the full `strength`.
gfx::Image solidDots(const gfx::Image& noise, const gfx::Rect& extent, double cutOff, double strength);

// The strength that brings a one-pixel dot back to full brightness after a blur of `sigma`: the blur spreads it
// over about 2 pi sigma^2 pixels (at least 1).
double dotStrengthForBlur(double sigma);

// The noise with its colour as the generator stores it and alpha 1, over `extent`. A colour filter reads the
// noise's colour divided by its (random) alpha, which is about 1 everywhere once the noise is blurred; opaque, the
// blurred noise keeps the grey texture around 0.5 that the flame recipe works on. The empty image when the kernel
// cannot be made.
gfx::Image opaqueNoise(const gfx::Image& noise, const gfx::Rect& extent);

}  // namespace vidlark::effects
