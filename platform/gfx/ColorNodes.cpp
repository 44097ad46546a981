#include "platform/gfx/ColorNodes.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/FastPow.h"
#include "platform/gfx/Sampling.h"
#include "platform/gfx/Simd.h"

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

void ColorMatrixNode::applyPlanar(const PlanarRun& q, bool straight) const {
  const int n = q.n;
  if (alphaOnly_) {
    const float s = m_[3][3];
    simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
      for (int i = 0; i < n; ++i) {
        q.a[i] *= s;
        if (!straight) {
          q.r[i] *= s;
          q.g[i] *= s;
          q.b[i] *= s;
        }
      }
    });
    return;
  }
  const auto& m = m_;
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
      const float r = q.r[i], g = q.g[i], b = q.b[i], a = q.a[i];
      q.r[i] = m[0][0] * r + m[0][1] * g + m[0][2] * b + m[0][3] * a + m[4][0];
      q.g[i] = m[1][0] * r + m[1][1] * g + m[1][2] * b + m[1][3] * a + m[4][1];
      q.b[i] = m[2][0] * r + m[2][1] * g + m[2][2] * b + m[2][3] * a + m[4][2];
      q.a[i] = m[3][0] * r + m[3][1] * g + m[3][2] * b + m[3][3] * a + m[4][3];
    }
  });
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

void ColorControlsNode::applyPlanar(const PlanarRun& q, bool) const {
  const int n = q.n;
  const float sc = saturation_ * contrast_;
  const float offset = (1 - contrast_) * 0.5f + brightness_;
  const float wr = kLumaR * (1 - saturation_) * contrast_, wg = kLumaG * (1 - saturation_) * contrast_,
              wb = kLumaB * (1 - saturation_) * contrast_;
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
      const float r = q.r[i], g = q.g[i], b = q.b[i];
      const float shared = wr * r + wg * g + wb * b + offset;
      q.r[i] = r * sc + shared;
      q.g[i] = g * sc + shared;
      q.b[i] = b * sc + shared;
    }
  });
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

void ColorMonochromeNode::applyPlanar(const PlanarRun& q, bool) const {
  const int n = q.n;
  const float k = intensity_, cr = color_.r, cg = color_.g, cb = color_.b;
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
      const float r = q.r[i], g = q.g[i], b = q.b[i];
      const float luma = kLumaR * r + kLumaG * g + kLumaB * b;
      q.r[i] = r + (luma * cr - r) * k;
      q.g[i] = g + (luma * cg - g) * k;
      q.b[i] = b + (luma * cb - b) * k;
    }
  });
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

void FalseColorNode::applyPlanar(const PlanarRun& q, bool) const {
  const int n = q.n;
  const Pixel c0 = c0_, d{c1_.r - c0_.r, c1_.g - c0_.g, c1_.b - c0_.b, c1_.a - c0_.a};
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
      const float t = std::clamp(kLumaR * q.r[i] + kLumaG * q.g[i] + kLumaB * q.b[i], 0.0f, 1.0f);
      q.a[i] = (c0.a + d.a * t) * q.a[i];
      q.r[i] = c0.r + d.r * t;
      q.g[i] = c0.g + d.g * t;
      q.b[i] = c0.b + d.b * t;
    }
  });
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

void ColorInvertNode::applyPlanar(const PlanarRun& q, bool straight) const {
  const int n = q.n;
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
      // Straight: 1 - c; premultiplied: a (1 - c/a) = a - c.
      const float top = straight ? 1.0f : q.a[i];
      q.r[i] = top - q.r[i];
      q.g[i] = top - q.g[i];
      q.b[i] = top - q.b[i];
    }
  });
}

void GammaAdjustNode::applyRow(float* p, int, int, int n) const {
  const float e = power_;
  auto pw = [e](float v) { return powSigned(v, e); };
  for (int i = 0; i < n; ++i, p += 4) {
    float r, g, b, a;
    unpremultiply(p, r, g, b, a);
    premultiply(p, pw(r), pw(g), pw(b), a);
  }
}

void GammaAdjustNode::applyPlanar(const PlanarRun& q, bool) const {
  const float e = power_;
  const int n = q.n;
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
      q.r[i] = powSigned(q.r[i], e);
      q.g[i] = powSigned(q.g[i], e);
      q.b[i] = powSigned(q.b[i], e);
    }
  });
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

void HueAdjustNode::applyPlanar(const PlanarRun& q, bool) const {
  const int n = q.n;
  const auto& m = m_;
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
      const float r = q.r[i], g = q.g[i], b = q.b[i];
      q.r[i] = m[0] * r + m[1] * g + m[2] * b;
      q.g[i] = m[3] * r + m[4] * g + m[5] * b;
      q.b[i] = m[6] * r + m[7] * g + m[8] * b;
    }
  });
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

void VignetteNode::applyPlanar(const PlanarRun& q, bool) const {
  if (intensity_ == 0)
    return;
  const int n = q.n;
  const double scale = invHalfDiagonal_ / std::max(1e-6f, radius_);
  const double dy = (q.y + 0.5 - cy_) * scale;
  const float dy2 = static_cast<float>(dy * dy);
  const float s = static_cast<float>(scale);
  const float x0 = static_cast<float>((q.x + 0.5 - cx_) * scale);
  const float k = intensity_;
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
      const float dx = x0 + static_cast<float>(i) * s;
      const float f = std::max(0.0f, 1.0f - k * (dx * dx + dy2));
      q.r[i] *= f;
      q.g[i] *= f;
      q.b[i] *= f;
    }
  });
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
