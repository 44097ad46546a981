#include "effects/DreamSequenceEffect.h"

#include <cmath>

#include "effects/EffectCompositing.h"
#include "effects/EffectKernels.h"
#include "effects/EffectLayer.h"
#include "effects/EffectTime.h"
#include "effects/KeptPicture.h"
#include "platform/gfx/ChannelFringes.h"
#include "platform/gfx/Filters.h"
#include "platform/gfx/ScaledCopies.h"
#include "platform/text/LayerCanvas.h"

namespace vidlark::effects {

using gfx::Color;
using gfx::Image;
using gfx::Vector;

namespace {

gfx::Affine aboutCentre(double cx, double cy, double angle, double scale) {
  return gfx::Affine::translation(cx, cy).rotated(angle).scaled(scale, scale).translated(-cx, -cy);
}

// A radial gradient cropped to e; nothing when it cannot be made or covers nothing of e.
std::optional<Image> radialGradient(const gfx::Point& centre, double r0, double r1, const Color& c0, const Color& c1,
                                    const gfx::Rect& e) {
  const auto out =
      gfx::filters::radialGradient({.center = centre, .radius0 = r0, .radius1 = r1, .color0 = c0, .color1 = c1});
  if (!out)
    return std::nullopt;
  const Image cropped = out->cropped(e);
  if (cropped.isEmpty())
    return std::nullopt;
  return cropped;
}

}  // namespace

const std::array<DreamOrb, 10>& dreamOrbs() {
  static const std::array<DreamOrb, 10> orbs = {{
      {0.09, 0.07, 0.0, 0.11, {1.0, 0.92, 0.85, 0.34}},
      {0.06, 0.10, 2.4, 0.09, {0.85, 0.88, 1.0, 0.30}},
      {0.11, 0.05, 4.8, 0.07, {1.0, 0.8, 0.95, 0.32}},
      {0.08, 0.12, 1.5, 0.06, {0.85, 1.0, 0.95, 0.26}},
      {0.13, 0.08, 3.6, 0.045, {1.0, 0.95, 0.7, 0.28}},
      {0.07, 0.14, 0.9, 0.08, {0.95, 0.85, 1.0, 0.28}},
      {0.14, 0.06, 5.6, 0.055, {0.8, 0.95, 1.0, 0.26}},
      {0.05, 0.09, 3.1, 0.10, {1.0, 0.9, 0.8, 0.30}},
      {0.10, 0.13, 6.3, 0.04, {0.9, 1.0, 0.88, 0.24}},
      {0.12, 0.04, 1.9, 0.065, {1.0, 0.88, 0.98, 0.27}},
  }};
  return orbs;
}

gfx::Point dreamOrbCentre(const DreamOrb& orb, const gfx::Rect& e, double t) {
  const double cx = e.x + e.width / 2, cy = e.y + e.height / 2;
  return {cx + sinAt(orb.speedX, t, orb.phase) * 0.32 * e.width,
          cy + cosAt(orb.speedY, t, orb.phase) * 0.28 * e.height};
}

std::vector<DreamGlint> dreamGlints(int w, int h, double t) {
  std::vector<DreamGlint> glints;
  for (int i = 0; i < 14; ++i) {
    const double s = 47.3 * i;
    const double twinkle = 0.5 + 0.5 * std::sin(reducedPhase(1.1, t) + s);
    if (!(twinkle > 0.35))
      continue;
    glints.push_back({i, (0.5 + 0.5 * std::sin(s)) * w, (0.5 + 0.5 * std::cos(1.7 * s)) * h,
                      2.5 + 1.5 * std::sin(3.1 * s), (twinkle - 0.35) / 0.65 * 0.55});
  }
  return glints;
}

namespace {

// The glints laid over `picture` one by one, each drawn into a small layer of its own placed by whole pixels (so its
// antialiased edge is what a frame-sized layer would hold), instead of one frame-sized bitmap of which a few dozen
// pixels are lit. Each small layer is cut to the frame-sized layer's bounds.
Image layGlints(const Image& picture, double width, double height, double time) {
  const QSize size = text::LayerCanvas::layerSize(width, height);
  const gfx::Rect bounds{0, 0, double(size.width()), double(size.height())};
  Image result = picture;
  for (const DreamGlint& g : dreamGlints(size.width(), size.height(), time)) {
    const double r = g.diameter / 2;
    const int x0 = static_cast<int>(std::floor(g.x - r)) - 1, y0 = static_cast<int>(std::floor(g.y - r)) - 1;
    const int side = static_cast<int>(std::ceil(g.diameter)) + 3;
    text::LayerCanvas canvas(side, side);
    if (!canvas.isValid())
      return picture;
    QPainter& p = canvas.painter();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1.0f, 0.98f, 0.9f, static_cast<float>(g.alpha)));
    p.drawEllipse(QRectF(g.x - x0 - r, g.y - y0 - r, g.diameter, g.diameter));
    result = finishLayer(canvas, {double(x0), double(y0)}).cropped(bounds).compositedOver(result);
  }
  return result;
}

}  // namespace

Image makeGlints(double width, double height, double time) {
  const QSize size = text::LayerCanvas::layerSize(width, height);
  // Over a clear base cropped to the layer's size, which has no pixels to compute.
  return layGlints(Image::constantColor({0, 0, 0, 0}).cropped({0, 0, double(size.width()), double(size.height())}),
                   width, height, time);
}

Image applyDreamRipple(const Image& picture, double time, double amplitude) {
  const auto& kernel = dreamRippleKernel();
  if (!kernel || picture.isEmpty())
    return picture;
  return applyWarpKernel(*kernel, picture, dreamRippleRegionOfInterest(amplitude),
                         {amplitude, reducedDreamRippleTime(time)})
      .value_or(picture);
}

Image dreamZoomCopies(const Image& picture, double cx, double cy, double amp) {
  // Nine copies scaled about the centre, each cropped, faded to 0.24 and laid over the ones before, in one pass.
  std::vector<double> scales;
  for (int i = 1; i <= 9; ++i)
    scales.push_back(1 + amp * 0.075 * i);
  return gfx::scaledCopiesOver(picture, picture, {cx, cy}, std::move(scales), 0.24, picture.extent());
}

Image applyDreamSequence(const Image& picture, double t, DreamEchoFrame& echo, KeptPictureRenderer& keeper) {
  const gfx::Rect e = picture.extent();
  if (e.isEmpty())
    return picture;
  const double W = e.width, H = e.height;
  const double cx = e.x + W / 2, cy = e.y + H / 2;

  const Image rippled = applyDreamRipple(picture, t, 9);
  namespace filters = gfx::filters;
  const Image graded = filters::colorControls(rippled, {.saturation = 0.92, .brightness = 0.015, .contrast = 0.88});
  const Image base = filters::hueAdjust(filters::gammaAdjust(graded, 0.9), sinAt(0.12, t) * 0.9599310885968813);
  const Image glow =
      withAlpha(filters::colorControls(base.gaussianBlurred(5.5).cropped(e), {.brightness = 0.06}), 0.32);
  const Image glowing = over(glow, base).cropped(e);
  const Image bloomed = filters::bloom(glowing, {.radius = 6, .intensity = 0.45}).cropped(e);

  // Red copy moved by +f, blue copy by -f, screened over each other and over the bloomed picture, in one pass.
  const double f = 2 + sinAt(0.9, t);
  // The fringed picture is rendered once: this frame reads those pixels and the next one's echo keeps them.
  const Image fringed = keeper.keep(gfx::channelFringesScreened(bloomed, f, -f, e));

  const Image echoed = echo.picture ? over(withAlpha(*echo.picture, 0.16), fringed).cropped(e) : fringed;
  echo.picture = fringed;

  const double amp = 0.6 + 0.4 * sinAt(0.22, t);
  Image acc = dreamZoomCopies(echoed, cx, cy, amp);

  const double k = 1.045 + 0.015 * sinAt(0.2, t);
  const double theta = 0.010471975511965976 * sinAt(0.08, t);
  const gfx::Affine drift = aboutCentre(cx, cy, theta, k).translated(4 * sinAt(0.15, t), 3 * cosAt(0.12, t));
  acc = acc.transformed(drift).cropped(e);

  for (const DreamOrb& orb : dreamOrbs()) {
    const double r = orb.radius * W;
    const Color clear{orb.color.red, orb.color.green, orb.color.blue, 0};
    if (const auto light = radialGradient(dreamOrbCentre(orb, e, t), 0.2 * r, r, orb.color, clear, e))
      acc = screen(*light, acc).cropped(e);
  }
  if (const auto central = radialGradient({cx + 24 * sinAt(0.1, t), cy + 18 * cosAt(0.09, t)}, 0.1 * W, 0.75 * W,
                                          {1.0, 0.97, 0.9, 0.09}, {1.0, 0.97, 0.9, 0}, e)) {
    acc = screen(*central, acc).cropped(e);
  }
  const Image vignetted = filters::vignette(acc, {.intensity = 0.55, .radius = 1.9});
  return layGlints(vignetted, W, H, t).cropped(e);
}

constexpr EffectDescriptor kDreamSequenceDescriptor{
    .effect = VideoEffect::dreamSequence,
    .rawValue = "dreamSequence",
    .displayName = "Dream Sequence",
    .symbolName = "moon.stars.fill",
    .render =
        [](const gfx::Image& picture, const EffectFrame& frame) {
          return applyDreamSequence(picture, frame.time, static_cast<DreamEchoFrame&>(*frame.kept), frame.keeper);
        },
    .makeKeptFrames = makeKept<DreamEchoFrame>,
};

}  // namespace vidlark::effects
