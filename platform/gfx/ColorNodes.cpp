#include "platform/gfx/ColorNodes.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Sampling.h"

namespace vidlark::gfx::detail {

ColorMatrixNode::ColorMatrixNode(NodeRef input, const std::array<std::array<float, 4>, 5>& rows)
    : PointNode(input->extent(), input), m_(rows) {
  alphaOnly_ = m_[0] == std::array<float, 4>{1, 0, 0, 0} && m_[1] == std::array<float, 4>{0, 1, 0, 0} &&
               m_[2] == std::array<float, 4>{0, 0, 1, 0} && m_[3][0] == 0 && m_[3][1] == 0 && m_[3][2] == 0 &&
               m_[4] == std::array<float, 4>{0, 0, 0, 0} && m_[3][3] >= 0;
}

void ColorMatrixNode::applyRow(float* p, int, int, int n) const {
  if (alphaOnly_) {
    // Only alpha scaled (the common fade): on premultiplied pixels that is a plain multiply.
    const float s = m_[3][3];
    for (int i = 0; i < n * 4; ++i)
      p[i] *= s;
    return;
  }
  // Columns of the matrix, so that one pixel is four vector multiply-adds.
  const F4 cr{m_[0][0], m_[1][0], m_[2][0], m_[3][0]};
  const F4 cg{m_[0][1], m_[1][1], m_[2][1], m_[3][1]};
  const F4 cb{m_[0][2], m_[1][2], m_[2][2], m_[3][2]};
  const F4 ca{m_[0][3], m_[1][3], m_[2][3], m_[3][3]};
  const F4 bias{m_[4][0], m_[4][1], m_[4][2], m_[4][3]};
  for (int i = 0; i < n; ++i, p += 4) {
    const F4 v = load4(p);
    const float a = v[3];
    const float inv = a > 0 ? 1.0f / a : 0.0f;
    const F4 out = cr * (v[0] * inv) + cg * (v[1] * inv) + cb * (v[2] * inv) + ca * a + bias;
    store4(p, F4{out[0], out[1], out[2], 1.0f} * out[3]);
  }
}

ColorControlsNode::ColorControlsNode(NodeRef input, float saturation, float brightness, float contrast)
    : PointNode(input->extent(), input), saturation_(saturation), brightness_(brightness), contrast_(contrast) {}

void ColorControlsNode::applyRow(float* p, int, int, int n) const {
  const float s = saturation_, c = contrast_;
  const float offset = (1 - c) * 0.5f + brightness_;
  // Per channel: ((luma + (x - luma) s) c + offset) a = x (s c) + luma (1 - s) c + offset, all times a.
  const F4 sc = splat(s * c);
  const F4 lumaWeights = F4{kLumaR, kLumaG, kLumaB, 0} * ((1 - s) * c);
  for (int i = 0; i < n; ++i, p += 4) {
    const F4 v = load4(p);
    const float a = v[3];
    const float inv = a > 0 ? 1.0f / a : 0.0f;
    const F4 w = lumaWeights * v;
    const float shared = (w[0] + w[1] + w[2]) * inv + offset;
    F4 out = (v * inv * sc + shared) * a;
    out[3] = a;
    store4(p, out);
  }
}

ColorMonochromeNode::ColorMonochromeNode(NodeRef input, Pixel straightColor, float intensity)
    : PointNode(input->extent(), input), color_(straightColor), intensity_(intensity) {}

void ColorMonochromeNode::applyRow(float* p, int, int, int n) const {
  const float k = intensity_;
  for (int i = 0; i < n; ++i, p += 4) {
    float r, g, b, a;
    unpremultiply(p, r, g, b, a);
    const float luma = kLumaR * r + kLumaG * g + kLumaB * b;
    premultiply(p, r + (luma * color_.r - r) * k, g + (luma * color_.g - g) * k, b + (luma * color_.b - b) * k, a);
  }
}

FalseColorNode::FalseColorNode(NodeRef input, Pixel straight0, Pixel straight1)
    : PointNode(input->extent(), input), c0_(straight0), c1_(straight1) {}

void FalseColorNode::applyRow(float* p, int, int, int n) const {
  for (int i = 0; i < n; ++i, p += 4) {
    float r, g, b, a;
    unpremultiply(p, r, g, b, a);
    const float t = std::clamp(kLumaR * r + kLumaG * g + kLumaB * b, 0.0f, 1.0f);
    const float na = (c0_.a + (c1_.a - c0_.a) * t) * a;
    premultiply(p, c0_.r + (c1_.r - c0_.r) * t, c0_.g + (c1_.g - c0_.g) * t, c0_.b + (c1_.b - c0_.b) * t, na);
  }
}

void ColorInvertNode::applyRow(float* p, int, int, int n) const {
  for (int i = 0; i < n; ++i, p += 4) {
    // Premultiplied: a (1 - c/a) = a - c.
    const float a = p[3];
    p[0] = a - p[0];
    p[1] = a - p[1];
    p[2] = a - p[2];
  }
}

void GammaAdjustNode::applyRow(float* p, int, int, int n) const {
  const float e = power_;
  auto pw = [e](float v) { return v < 0 ? -std::pow(-v, e) : std::pow(v, e); };
  for (int i = 0; i < n; ++i, p += 4) {
    float r, g, b, a;
    unpremultiply(p, r, g, b, a);
    premultiply(p, pw(r), pw(g), pw(b), a);
  }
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
  // A linear map of the colour commutes with premultiplication: no need to unpremultiply.
  for (int i = 0; i < n; ++i, p += 4) {
    const float r = p[0], g = p[1], b = p[2];
    p[0] = m_[0] * r + m_[1] * g + m_[2] * b;
    p[1] = m_[3] * r + m_[4] * g + m_[5] * b;
    p[2] = m_[6] * r + m_[7] * g + m_[8] * b;
  }
}

VignetteNode::VignetteNode(NodeRef input, float intensity, float radius)
    : PointNode(input->extent(), input), intensity_(intensity), radius_(radius) {
  const Rect e = inputs()[0]->extent();
  cx_ = e.midX();
  cy_ = e.midY();
  const double half = 0.5 * std::hypot(e.width, e.height);
  invHalfDiagonal_ = half > 0 ? 1.0 / half : 0;
}

void VignetteNode::applyRow(float* p, int x, int y, int n) const {
  if (intensity_ == 0)
    return;
  const double scale = invHalfDiagonal_ / std::max(1e-6f, radius_);
  const double dy = (y + 0.5 - cy_) * scale;
  const float dy2 = static_cast<float>(dy * dy);
  const float s = static_cast<float>(scale);
  const float x0 = static_cast<float>((x + 0.5 - cx_) * scale);
  for (int i = 0; i < n; ++i, p += 4) {
    const float dx = x0 + static_cast<float>(i) * s;
    const float f = std::max(0.0f, 1.0f - intensity_ * (dx * dx + dy2));
    p[0] *= f;
    p[1] *= f;
    p[2] *= f;
  }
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
