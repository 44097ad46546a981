#pragma once

#include <QImage>

#include <cstddef>
#include <vector>

#include "effects/EffectDescriptor.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// The digital rain: columns 18 pixels wide, each a trail of 14 glyphs 18 pixels apart falling at its own speed.
inline constexpr double kRainColumnWidth = 18;
inline constexpr int kRainTrailLength = 14;
inline constexpr double kRainFontSize = 16.2;

// One glyph of the rain as it is drawn: baseline start in layer coordinates (y up), the index into rainGlyphs()
// and the colour (0.1 b, b, 0.15 b) at alpha `alpha`.
struct RainGlyph {
  int column = 0;
  int trail = 0;
  double x = 0;
  double baselineY = 0;
  std::size_t glyph = 0;
  double brightness = 0;
  double alpha = 0;
};

// Columns across a layer `width` wide: one per whole 18 pixels, at least one.
int rainColumnCount(double width);
// Where column `column`'s first glyph is at `time`, measured down from the top of a layer `layerHeight` rows high:
// from -252 (the whole trail above the top) down to the bottom, then from -252 again.
double rainHead(int column, double time, int layerHeight);
// The glyph shown at a column and trail position; it changes four times a second.
std::size_t rainGlyphIndex(int column, int trail, double time);
// Every glyph that lies on a layer of w x h at `time`, in drawing order.
std::vector<RainGlyph> digitalRainLayout(double width, double height, double time);

// The rain layer (transparent where no glyph is), drawn through the process's rain line cache; empty when the
// bitmap cannot be made.
QImage drawDigitalRain(double width, double height, double time);
gfx::Image makeDigitalRain(double width, double height, double time);

// CyberOps: the picture darkened to a deep green monochrome with the digital rain screened on it.
gfx::Image applyCyberOps(const gfx::Image& picture, double time);

extern const EffectDescriptor kCyberOpsDescriptor;

}  // namespace vidlark::effects
