/*
 * Renders the effects that do not move: anaglyph3D as two tinted grey copies, and thermal,
 * cyberOps, nightOps, cableAccess, xray and noir through a recipe of colour chain, optional
 * gradient, optional cable lines and optional vignette. prepare does all the work once per picture
 * and keeps the result, and compose returns that same image at every t. Any effect with neither
 * handling passes the picture through unchanged.
 */
#include "mainwindow/StillImitation.h"

#include <QPainter>

#include "mainwindow/ImitationFormulas.h"

namespace vidlark::mainwindow {

namespace {

// A default colour matrix that each recipe extends with its own steps.
PreviewColorMatrix chain() {
  return PreviewColorMatrix();
}

}  // namespace

std::optional<StillRecipe> stillRecipe(VideoEffect effect) {
  StillRecipe r;
  switch (effect) {
    case VideoEffect::thermal:
      // The gradient runs from blue at the bottom to red at the top and is colour-dodged over the
      // grey picture at full opacity.
      r.color = chain().saturation(0).contrast(1.2);
      r.gradient = GradientOverlay{
          UnitPoint::bottom,
          UnitPoint::top,
          {previewColor(PreviewColor::blue), previewColor(PreviewColor::cyan), previewColor(PreviewColor::green),
           previewColor(PreviewColor::yellow), previewColor(PreviewColor::red)},
          PreviewBlend::colorDodge,
          1};
      r.vignette = PreviewVignette{0.5, 30, 220};
      return r;
    case VideoEffect::cyberOps:
      r.color = chain().saturation(0).brightness(-0.25).multiply(0.15, 0.9, 0.35);
      r.vignette = PreviewVignette{0.5, 30, 220};
      return r;
    case VideoEffect::nightOps: {
      const QColor red = previewColor(PreviewColor::red);
      // The grey, high-contrast picture takes the red palette colour's three channels as
      // multipliers.
      r.color = chain().saturation(0).contrast(1.6).multiply(red.redF(), red.greenF(), red.blueF());
      r.vignette = PreviewVignette{0.6, 20, 200};
      return r;
    }
    case VideoEffect::cableAccess:
      r.color = chain().saturation(0.55).contrast(0.75).brightness(0.05);
      r.cableLines = true;
      r.vignette = PreviewVignette{0.4, 40, 240};
      return r;
    case VideoEffect::xray:
      r.color = chain().saturation(0).invert().contrast(1.5);
      r.gradient = GradientOverlay{UnitPoint::bottomLeading,
                                   UnitPoint::topTrailing,
                                   {previewRgb(0.01, 0.02, 0.07), previewRgb(0.78, 0.93, 1.0)},
                                   PreviewBlend::colorDodge,
                                   0.6};
      r.vignette = PreviewVignette{0.55, 30, 220};
      return r;
    case VideoEffect::noir:
      r.color = chain().saturation(0).contrast(1.6).multiply(0.95, 0.95, 0.97);
      r.gradient = GradientOverlay{UnitPoint::bottomLeading,
                                   UnitPoint::topTrailing,
                                   {previewRgb(0.02, 0.02, 0.03), previewRgb(0.92, 0.93, 0.95)},
                                   PreviewBlend::colorDodge,
                                   0.6};
      r.vignette = PreviewVignette{0.55, 30, 220};
      return r;
    // Every other effect has no recipe, anaglyph3D included; prepare handles that one itself.
    default:
      return std::nullopt;
  }
}

void applyVignette(QImage& picture, const PreviewVignette& vignette) {
  // The vignette is a full-size layer laid at the origin with normal blending.
  composite(picture, vignetteLayer(picture.size(), vignette.opacity, vignette.r0, vignette.r1), QPointF(0, 0));
}

StillImitation::StillImitation(VideoEffect effect) : effect_(effect) {}

void StillImitation::prepare(const QImage& picture) {
  // Checked before the recipe lookup, because stillRecipe gives nothing for this effect.
  if (effect_ == VideoEffect::anaglyph3D) {
    // Two grey copies in one frame: red-tinted moved left, cyan-tinted moved right and screened over it. Nothing
    // lies beneath them, so each side strip as wide as the move shows one copy only.
    const QColor red = previewColor(PreviewColor::red);
    const QColor cyan = previewColor(PreviewColor::cyan);
    const QImage left =
        PreviewColorMatrix().saturation(0).multiply(red.redF(), red.greenF(), red.blueF()).apply(picture);
    const QImage right =
        PreviewColorMatrix().saturation(0).multiply(cyan.redF(), cyan.greenF(), cyan.blueF()).apply(picture);
    // A transparent base, so the side strips the shifted copies do not reach stay empty.
    result_ = transparentPicture(picture.size());
    composite(result_, left, QPointF(-kAnaglyphShift, 0));
    composite(result_, right, QPointF(kAnaglyphShift, 0), PreviewBlend::screen);
    return;
  }
  // Steps run in the recipe's order, each on result_ as the step before left it.
  const std::optional<StillRecipe> recipe = stillRecipe(effect_);
  if (!recipe) {
    // No recipe: the picture is kept as it came.
    result_ = picture;
    return;
  }
  result_ = recipe->color.apply(picture);
  if (recipe->gradient) {
    const GradientOverlay& g = *recipe->gradient;
    composite(result_, linearGradientLayer(picture.size(), g.start, g.end, g.colors), QPointF(0, 0), g.blend,
              g.opacity);
  }
  if (recipe->cableLines) {
    // The painter lives only inside this block, so it has finished with result_ before the
    // vignette is composited onto it.
    QPainter painter(&result_);
    drawBands(painter, cableLines(QSizeF(picture.size())));
  }
  if (recipe->vignette) {
    applyVignette(result_, *recipe->vignette);
  }
}

// t is ignored: the kept image is the whole effect.
QImage StillImitation::compose(double) {
  return result_;
}

}  // namespace vidlark::mainwindow
