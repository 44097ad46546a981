#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/FixedPower.h"
#include "platform/gfx/Node.h"
#include "platform/gfx/Sampling.h"

// The colour filters. Each is a point stage (fused with its neighbours into one pass). Unless said otherwise they
// unpremultiply, work on straight linear colour and premultiply again; results are not clamped.
namespace vidlark::gfx::detail {

// A channel mask on n premultiplied pixels of src, into dst (which may be src), as the straight-colour formula gives
// it: each channel kept (keep 1) unpremultiplied and premultiplied again (the same two multiplies, so the same
// values), the others (keep 0) 0, alpha as it is.
void channelMaskRow(const float* src, float* dst, int n, F4 keep);

// Rec. 709 luma weights (linear sRGB primaries), used by saturation, monochrome and false colour.
inline constexpr float kLumaR = 0.2126f, kLumaG = 0.7152f, kLumaB = 0.0722f;

// CIColorMatrix: (r, g, b, a) -> (R.c, G.c, B.c, A.c) + bias, on straight colour.
class ColorMatrixNode final : public PointNode {
 public:
  ColorMatrixNode(NodeRef input, const std::array<std::array<float, 4>, 5>& rows);
  void applyRow(float* p, int x, int y, int n) const override;
  // A matrix that only keeps some colour channels (and alpha) as they are and clears the others works on the
  // interleaved row: a chain of it alone then costs no split into planes and back.
  PlanarForm planarForm() const override {
    return alphaOnly_ ? PlanarForm::either : channelMask_ ? PlanarForm::none : PlanarForm::straight;
  }
  void applyPlanar(const PlanarRun& run, bool straight) const override;
  // The factor when the matrix only scales alpha (a fade: every premultiplied channel times it), else nothing.
  std::optional<float> alphaScale() const { return alphaOnly_ ? std::optional<float>(m_[3][3]) : std::nullopt; }

 private:
  std::array<std::array<float, 4>, 5> m_;  // R, G, B, A rows, then the bias
  bool alphaOnly_;
  bool channelMask_;
};

// CIColorControls: saturation (mix with luma), then contrast about 0.5, then brightness added.
class ColorControlsNode final : public PointNode {
 public:
  ColorControlsNode(NodeRef input, float saturation, float brightness, float contrast);
  void applyRow(float* p, int x, int y, int n) const override;
  PlanarForm planarForm() const override { return PlanarForm::straight; }
  void applyPlanar(const PlanarRun& run, bool straight) const override;
  // No saturation leaves every channel the luma's one formula.
  bool equalColorChannels() const override { return saturation_ == 0; }

 private:
  float saturation_, brightness_, contrast_;
};

// CIColorMonochrome: luma times the colour, mixed with the original by intensity.
class ColorMonochromeNode final : public PointNode {
 public:
  ColorMonochromeNode(NodeRef input, Pixel straightColor, float intensity);
  void applyRow(float* p, int x, int y, int n) const override;
  PlanarForm planarForm() const override { return PlanarForm::straight; }
  void applyPlanar(const PlanarRun& run, bool straight) const override;

 private:
  Pixel color_;
  float intensity_;
};

// CIFalseColor: luma (clamped to 0...1) picks a point between colour0 and colour1 (straight colours, alpha
// included); the result's alpha is that colour's alpha times the pixel's alpha.
class FalseColorNode final : public PointNode {
 public:
  FalseColorNode(NodeRef input, Pixel straight0, Pixel straight1);
  void applyRow(float* p, int x, int y, int n) const override;
  PlanarForm planarForm() const override { return PlanarForm::straight; }
  void applyPlanar(const PlanarRun& run, bool straight) const override;

 private:
  Pixel c0_, c1_;
};

// CIColorInvert: 1 - colour on straight colour, alpha kept.
class ColorInvertNode final : public PointNode {
 public:
  explicit ColorInvertNode(NodeRef input) : PointNode(input->extent(), input) {}
  void applyRow(float* p, int x, int y, int n) const override;
  PlanarForm planarForm() const override { return PlanarForm::either; }
  void applyPlanar(const PlanarRun& run, bool straight) const override;
};

// CIGammaAdjust: colour to the power, sign kept for negative values.
class GammaAdjustNode final : public PointNode {
 public:
  GammaAdjustNode(NodeRef input, float power) : PointNode(input->extent(), input), power_(power) {}
  void applyRow(float* p, int x, int y, int n) const override;
  PlanarForm planarForm() const override { return PlanarForm::straight; }
  void applyPlanar(const PlanarRun& run, bool straight) const override;

 private:
  FixedPower power_;
};

// CIHueAdjust: rotation of the colour about the grey axis by the angle (greys stay, luma nearly does).
class HueAdjustNode final : public PointNode {
 public:
  HueAdjustNode(NodeRef input, double angle);
  void applyRow(float* p, int x, int y, int n) const override;
  PlanarForm planarForm() const override { return PlanarForm::either; }
  void applyPlanar(const PlanarRun& run, bool straight) const override;

 private:
  std::array<float, 9> m_;
};

// CIVignette, on premultiplied colour: factor max(0, 1 - intensity (d / radius)^2), d = the distance from the
// extent's centre over its half-diagonal (1 at the corners).
class VignetteNode final : public PointNode {
 public:
  VignetteNode(NodeRef input, float intensity, float radius);
  void applyRow(float* p, int x, int y, int n) const override;
  PlanarForm planarForm() const override { return PlanarForm::either; }
  void applyPlanar(const PlanarRun& run, bool straight) const override;

 private:
  // The per-pixel formula for the run starting at column x of row y.
  auto formulaAt(int x, int y) const;

  float intensity_, radius_;
  double cx_, cy_, invHalfDiagonal_;
};

// A custom colour kernel (C++ function over a run of premultiplied working-space pixels).
class ColorKernelNode final : public PointNode {
 public:
  using Function = std::function<void(Pixel* pixels, int count, std::span<const double> arguments)>;
  ColorKernelNode(NodeRef input, const Rect& extent, Function function, std::vector<double> arguments);
  void applyRow(float* p, int x, int y, int n) const override;

 private:
  Function function_;
  std::vector<double> arguments_;
};

}  // namespace vidlark::gfx::detail
