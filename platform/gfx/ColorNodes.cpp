#include "platform/gfx/ColorNodes.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/FastPow.h"
#include "platform/gfx/Sampling.h"
#include "platform/gfx/Simd.h"

// Each filter's formula is written once, as a per-pixel function on four floats (r, g, b, a) that also gets the
// pixel's index in its run. The interleaved layout calls it pixel by pixel; the planar layout calls it from a loop
// over the planes that the compiler vectorises once the function is inlined into it.
namespace vidlark::gfx::detail {

namespace {

// On n interleaved premultiplied pixels, through straight colour.
template <typename Formula>
void straightRow(float* p, int n, const Formula& formula) {
  for (int i = 0; i < n; ++i, p += 4) {
    float r, g, b, a;
    unpremultiply(p, r, g, b, a);
    formula(i, r, g, b, a);
    premultiply(p, r, g, b, a);
  }
}

// On n interleaved premultiplied pixels, as they are.
template <typename Formula>
void premultipliedRow(float* p, int n, const Formula& formula) {
  for (int i = 0; i < n; ++i, p += 4)
    formula(i, p[0], p[1], p[2], p[3]);
}

// On the planes, in whichever form they hold. The formula is made inside the loop's capture, so that its
// parameters are copied there once and live in registers (see simdDispatch).
template <typename MakeFormula>
void planes(const PlanarRun& q, const MakeFormula& makeFormula) {
  const int n = q.n;
  simdDispatch([q, n, formula = makeFormula()]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i)
      formula(i, q.r[i], q.g[i], q.b[i], q.a[i]);
  });
}

// Straight colour: each output channel is its matrix row dotted with (r, g, b, a), plus the bias.
auto colorMatrix(const std::array<std::array<float, 4>, 5>& m) {
  return [m](int, float& r, float& g, float& b, float& a) VIDLARK_GFX_BODY {
    const float r0 = r, g0 = g, b0 = b, a0 = a;
    r = m[0][0] * r0 + m[0][1] * g0 + m[0][2] * b0 + m[0][3] * a0 + m[4][0];
    g = m[1][0] * r0 + m[1][1] * g0 + m[1][2] * b0 + m[1][3] * a0 + m[4][1];
    b = m[2][0] * r0 + m[2][1] * g0 + m[2][2] * b0 + m[2][3] * a0 + m[4][2];
    a = m[3][0] * r0 + m[3][1] * g0 + m[3][2] * b0 + m[3][3] * a0 + m[4][3];
  };
}

// Alpha times s: on premultiplied colour every channel is, on straight colour only alpha.
auto alphaTimes(float s, bool straight) {
  return [s, straight](int, float& r, float& g, float& b, float& a) VIDLARK_GFX_BODY {
    a *= s;
    if (!straight) {
      r *= s;
      g *= s;
      b *= s;
    }
  };
}

// Straight colour: saturation (mix with the luma), contrast about 0.5, brightness added, folded into c (s k) plus a
// part that the three channels share.
auto colorControls(float saturation, float brightness, float contrast) {
  const float sc = saturation * contrast;
  const float offset = (1 - contrast) * 0.5f + brightness;
  const float wr = kLumaR * (1 - saturation) * contrast, wg = kLumaG * (1 - saturation) * contrast,
              wb = kLumaB * (1 - saturation) * contrast;
  return [=](int, float& r, float& g, float& b, float&) VIDLARK_GFX_BODY {
    const float shared = wr * r + wg * g + wb * b + offset;
    r = r * sc + shared;
    g = g * sc + shared;
    b = b * sc + shared;
  };
}

// Straight colour: mix(c, luma x colour, intensity).
auto colorMonochrome(const Pixel& color, float intensity) {
  const float k = intensity, cr = color.r, cg = color.g, cb = color.b;
  return [=](int, float& r, float& g, float& b, float&) VIDLARK_GFX_BODY {
    const float luma = kLumaR * r + kLumaG * g + kLumaB * b;
    r = r + (luma * cr - r) * k;
    g = g + (luma * cg - g) * k;
    b = b + (luma * cb - b) * k;
  };
}

// Straight colour: mix(colour0, colour1, luma clamped to 0...1), alpha included.
auto falseColor(const Pixel& c0, const Pixel& c1) {
  const Pixel d{c1.r - c0.r, c1.g - c0.g, c1.b - c0.b, c1.a - c0.a};
  return [c0, d](int, float& r, float& g, float& b, float& a) VIDLARK_GFX_BODY {
    const float t = std::clamp(kLumaR * r + kLumaG * g + kLumaB * b, 0.0f, 1.0f);
    a = (c0.a + d.a * t) * a;
    r = c0.r + d.r * t;
    g = c0.g + d.g * t;
    b = c0.b + d.b * t;
  };
}

// Straight: 1 - c; premultiplied: a (1 - c/a) = a - c.
auto colorInvert(bool straight) {
  return [straight](int, float& r, float& g, float& b, float& a) VIDLARK_GFX_BODY {
    const float top = straight ? 1.0f : a;
    r = top - r;
    g = top - g;
    b = top - b;
  };
}

// A linear map of the colour, so it commutes with premultiplication.
auto hueRotation(const std::array<float, 9>& m) {
  return [m](int, float& r, float& g, float& b, float&) VIDLARK_GFX_BODY {
    const float r0 = r, g0 = g, b0 = b;
    r = m[0] * r0 + m[1] * g0 + m[2] * b0;
    g = m[3] * r0 + m[4] * g0 + m[5] * b0;
    b = m[6] * r0 + m[7] * g0 + m[8] * b0;
  };
}

// Colour times max(0, 1 - k d^2) for the pixel i of a run whose first pixel is x0 from the centre (in units of
// radius x half-diagonal, s per pixel) and whose row is dy2 away squared; a scale of the colour, so either form.
auto vignette(float k, float x0, float s, float dy2) {
  return [=](int i, float& r, float& g, float& b, float&) VIDLARK_GFX_BODY {
    const float dx = x0 + static_cast<float>(i) * s;
    const float f = std::max(0.0f, 1.0f - k * (dx * dx + dy2));
    r *= f;
    g *= f;
    b *= f;
  };
}

}  // namespace

ColorMatrixNode::ColorMatrixNode(NodeRef input, const std::array<std::array<float, 4>, 5>& rows)
    : PointNode(input->extent(), input), m_(rows) {
  alphaOnly_ = m_[0] == std::array<float, 4>{1, 0, 0, 0} && m_[1] == std::array<float, 4>{0, 1, 0, 0} &&
               m_[2] == std::array<float, 4>{0, 0, 1, 0} && m_[3][0] == 0 && m_[3][1] == 0 && m_[3][2] == 0 &&
               m_[4] == std::array<float, 4>{0, 0, 0, 0} && m_[3][3] >= 0;
  channelMask_ = !alphaOnly_ && m_[3] == std::array<float, 4>{0, 0, 0, 1} && m_[4] == std::array<float, 4>{0, 0, 0, 0};
  for (std::size_t c = 0; c < 3; ++c) {
    std::array<float, 4> unit{0, 0, 0, 0};
    unit[c] = 1;
    channelMask_ = channelMask_ && (m_[c] == unit || m_[c] == std::array<float, 4>{0, 0, 0, 0});
  }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
void channelMaskRow(const float* src, float* p, int n, F4 keep) {
  simdDispatch([=]() VIDLARK_GFX_BODY {
    int i = 0;
    // Two pixels a step, each pixel's alpha in all four of its lanes (the divide then runs in the vector too).
    const F8 keep8 = __builtin_shufflevector(keep, keep, 0, 1, 2, 3, 0, 1, 2, 3);
    for (; i + 2 <= n; i += 2) {
      const F8 v = load8(src + i * 4);
      if (src[i * 4 + 3] == 1.0f && src[i * 4 + 7] == 1.0f) {
        // Opaque: dividing by the alpha and multiplying by it again are exact, so only the mask is left (and the
        // divide, the loop's dearest step, is not needed).
        store8(p + i * 4, I8{0, 0, 0, -1, 0, 0, 0, -1} ? v : v * keep8);
        continue;
      }
      const F8 a = __builtin_shuffle(v, I8{3, 3, 3, 3, 7, 7, 7, 7});
      const I8 some = a > 0;
      const F8 one = F8{} + 1;
      const F8 inv = (some ? one : F8{}) / (some ? a : one);
      const F8 out = (v * inv) * a * keep8;
      store8(p + i * 4, I8{0, 0, 0, -1, 0, 0, 0, -1} ? v : out);
    }
    for (; i < n; ++i) {
      const F4 v = load4(src + i * 4);
      const float a = v[3];
      const bool some = a > 0;
      const float inv = (some ? 1.0f : 0.0f) / (some ? a : 1.0f);
      F4 out = (v * inv) * a * keep;
      out[3] = a;
      store4(p + i * 4, out);
    }
  });
}
#pragma GCC diagnostic pop

void ColorMatrixNode::applyRow(float* p, int, int, int n) const {
  // Only alpha scaled (the common fade): on premultiplied pixels that is a plain multiply.
  if (alphaOnly_)
    premultipliedRow(p, n, alphaTimes(m_[3][3], false));
  else if (channelMask_)
    channelMaskRow(p, p, n, F4{m_[0][0], m_[1][1], m_[2][2], 0});
  else
    straightRow(p, n, colorMatrix(m_));
}

void ColorMatrixNode::applyPlanar(const PlanarRun& q, bool straight) const {
  if (alphaOnly_)
    planes(q, [&] { return alphaTimes(m_[3][3], straight); });
  else
    planes(q, [&] { return colorMatrix(m_); });
}

ColorControlsNode::ColorControlsNode(NodeRef input, float saturation, float brightness, float contrast)
    : PointNode(input->extent(), input), saturation_(saturation), brightness_(brightness), contrast_(contrast) {}

void ColorControlsNode::applyRow(float* p, int, int, int n) const {
  straightRow(p, n, colorControls(saturation_, brightness_, contrast_));
}

void ColorControlsNode::applyPlanar(const PlanarRun& q, bool) const {
  planes(q, [&] { return colorControls(saturation_, brightness_, contrast_); });
}

ColorMonochromeNode::ColorMonochromeNode(NodeRef input, Pixel straightColor, float intensity)
    : PointNode(input->extent(), input), color_(straightColor), intensity_(intensity) {}

void ColorMonochromeNode::applyRow(float* p, int, int, int n) const {
  straightRow(p, n, colorMonochrome(color_, intensity_));
}

void ColorMonochromeNode::applyPlanar(const PlanarRun& q, bool) const {
  planes(q, [&] { return colorMonochrome(color_, intensity_); });
}

FalseColorNode::FalseColorNode(NodeRef input, Pixel straight0, Pixel straight1)
    : PointNode(input->extent(), input), c0_(straight0), c1_(straight1) {}

void FalseColorNode::applyRow(float* p, int, int, int n) const {
  straightRow(p, n, falseColor(c0_, c1_));
}

void FalseColorNode::applyPlanar(const PlanarRun& q, bool) const {
  planes(q, [&] { return falseColor(c0_, c1_); });
}

void ColorInvertNode::applyRow(float* p, int, int, int n) const {
  premultipliedRow(p, n, colorInvert(false));
}

void ColorInvertNode::applyPlanar(const PlanarRun& q, bool straight) const {
  planes(q, [&] { return colorInvert(straight); });
}

// Straight colour to the power, sign kept; a coarse power is ample for what ends as 8-bit codes.
void GammaAdjustNode::applyRow(float* p, int, int, int n) const {
  straightRow(p, n, [this](int, float& r, float& g, float& b, float&) {
    r = power_(r);
    g = power_(g);
    b = power_(b);
  });
}

void GammaAdjustNode::applyPlanar(const PlanarRun& q, bool) const {
  power_.applyInPlace(q.r, q.n);
  power_.applyInPlace(q.g, q.n);
  power_.applyInPlace(q.b, q.n);
}

HueAdjustNode::HueAdjustNode(NodeRef input, double angle) : PointNode(input->extent(), input) {
  // Rodrigues' rotation about the unit grey axis (1, 1, 1) / sqrt(3).
  const double c = std::cos(angle), s = std::sin(angle), k = 1.0 / 3.0, q = std::sqrt(k);
  const double d = c + (1 - c) * k;
  const double u = (1 - c) * k - q * s;
  const double v = (1 - c) * k + q * s;
  m_ = {float(d), float(u), float(v), float(v), float(d), float(u), float(u), float(v), float(d)};
}

void HueAdjustNode::applyRow(float* p, int, int, int n) const {
  premultipliedRow(p, n, hueRotation(m_));
}

void HueAdjustNode::applyPlanar(const PlanarRun& q, bool) const {
  planes(q, [&] { return hueRotation(m_); });
}

VignetteNode::VignetteNode(NodeRef input, float intensity, float radius)
    : PointNode(input->extent(), input), intensity_(intensity), radius_(radius) {
  const Rect e = inputs()[0]->extent();
  cx_ = e.midX();
  cy_ = e.midY();
  const double half = 0.5 * std::hypot(e.width, e.height);
  invHalfDiagonal_ = half > 0 ? 1.0 / half : 0;
}

inline auto VignetteNode::formulaAt(int x, int y) const {
  const double scale = invHalfDiagonal_ / std::max(1e-6f, radius_);
  const double dy = (y + 0.5 - cy_) * scale;
  return vignette(intensity_, static_cast<float>((x + 0.5 - cx_) * scale), static_cast<float>(scale),
                  static_cast<float>(dy * dy));
}

void VignetteNode::applyRow(float* p, int x, int y, int n) const {
  if (intensity_ != 0)
    premultipliedRow(p, n, formulaAt(x, y));
}

void VignetteNode::applyPlanar(const PlanarRun& q, bool) const {
  if (intensity_ != 0)
    planes(q, [&] { return formulaAt(q.x, q.y); });
}

ColorKernelNode::ColorKernelNode(NodeRef input, const Rect& extent, Function function, std::vector<double> arguments)
    : PointNode(extent, input), function_(std::move(function)), arguments_(std::move(arguments)) {
  setDomain(domain().intersected(inputs()[0]->domain()));
}

void ColorKernelNode::applyRow(float* p, int, int, int n) const {
  static_assert(sizeof(Pixel) == 4 * sizeof(float));
  function_(reinterpret_cast<Pixel*>(p), n, arguments_);
}

}  // namespace vidlark::gfx::detail
