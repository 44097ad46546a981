/*
 * Renders Drunk Mode. drunkModeMotion turns the time into the frame's sway, scale, jitter, ghost
 * offset and blur, and drunkModeGrade colours the picture. applyDrunkMode lays a blurred double
 * and the trail's kept frames over the graded picture, then sways and blurs the result. The trail
 * is read before this frame is pushed, so a frame never appears as one of its own trail layers.
 */
#include "effects/DrunkModeEffect.h"

#include <vector>

#include "effects/EffectTime.h"
#include "effects/KeptPicture.h"
#include "platform/gfx/Filters.h"
#include "platform/gfx/LayerStack.h"

namespace vidlark::effects {

using gfx::Image;
using gfx::Vector;

namespace {}  // namespace

DrunkModeMotion drunkModeMotion(double t) {
  DrunkModeMotion m{};
  // Each term goes through sinAt, so the phase is reduced before the sine. Scale stays in
  // 1.12...1.16, jitter within ±26 pixels in x and ±20 in y.
  m.angle = 0.13962634015954636 * sinAt(0.7, t);
  m.scale = 1.14 + 0.02 * sinAt(0.9, t);
  m.jitterX = 16 * sinAt(0.5, t) + 6 * sinAt(9, t) + 4 * sinAt(13.7, t);
  m.jitterY = 12 * cosAt(0.6, t) + 5 * cosAt(8.3, t) + 3 * sinAt(11.1, t);
  m.ghostX = 22 * sinAt(1.6, t);
  m.ghostY = 10 * sinAt(1.1, t);
  // 0.5 + 0.5 sin lies in 0...1, so the blur sigma runs from 0.8 to 4.3.
  m.blur = 0.8 + 3.5 * (0.5 + 0.5 * sinAt(0.5, t));
  return m;
}

gfx::Affine drunkModeTransform(const DrunkModeMotion& m, double cx, double cy) {
  return gfx::Affine::translation(cx, cy)
      .rotated(m.angle)
      .scaled(m.scale, m.scale)
      .translated(-cx, -cy)
      .translated(m.jitterX, m.jitterY);
}

Image drunkModeGrade(const Image& picture) {
  return gfx::filters::colorMatrix(
      gfx::filters::colorControls(picture, {.saturation = 0.75, .brightness = 0.02, .contrast = 0.88}),
      {.red = Vector{1.1, 0, 0, 0},
       .green = Vector{0, 1, 0, 0},
       .blue = Vector{0, 0, 0.85, 0},
       .bias = Vector{0.02, 0.01, -0.02, 0}});
}

Image applyDrunkMode(const Image& picture, double time, DrunkTrailFrames& trail, KeptPictureRenderer& keeper) {
  const gfx::Rect e = picture.extent();
  // An empty extent has no centre to sway about, so the picture comes back unchanged and the trail
  // is not pushed.
  if (e.isEmpty())
    return picture;
  const double cx = e.x + e.width / 2, cy = e.y + e.height / 2;
  const DrunkModeMotion m = drunkModeMotion(time);

  // The graded picture is rendered once: this frame reads those pixels and the trail keeps them.
  const Image graded = keeper.keep(drunkModeGrade(picture));

  // The ghost over the graded picture, then the kept frames newest first, each faded: one pass over the frame.
  std::vector<gfx::StackLayer> layers{
      {graded.gaussianBlurred(5).transformed(gfx::Affine::translation(m.ghostX, m.ghostY)).cropped(e), 0.55}};
  for (int i = 0; i < DrunkTrailFrames::kSlots; ++i) {
    // Empty slots are skipped, so the first frames lay only the ghost and the slots filled so far.
    if (const auto& kept = trail.slot(i))
      layers.push_back({*kept, DrunkTrailFrames::kAlphas[i]});
  }
  const Image current = gfx::layersOver(graded, layers, e);
  // Pushed after the composite, so the next frame sees this one in slot 0 at alpha 0.45 and the
  // oldest picture is dropped.
  trail.push(graded);

  // The transform and the blur both change the extent, so each is cropped back; the result keeps
  // the input's extent, as render requires.
  const Image swayed = current.transformed(drunkModeTransform(m, cx, cy)).cropped(e);
  return swayed.gaussianBlurred(m.blur).cropped(e);
}

constexpr EffectDescriptor kDrunkModeDescriptor{
    .effect = VideoEffect::drunkMode,
    .rawValue = "drunkMode",
    .displayName = "Drunk Mode",
    .symbolName = "wineglass.fill",
    .render =
        [](const gfx::Image& picture, const EffectFrame& frame) {
          // The cast holds because makeKeptFrames makes a DrunkTrailFrames for this effect.
          return applyDrunkMode(picture, frame.time, static_cast<DrunkTrailFrames&>(*frame.kept), frame.keeper);
        },
    .makeKeptFrames = makeKept<DrunkTrailFrames>,
};

}  // namespace vidlark::effects
