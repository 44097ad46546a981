#include "platform/gfx/BlurNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/Sampling.h"

namespace vidlark::gfx::detail {

int BlurNode::reductionFor(double sigma) {
  // Keep at least about 1.25 pixels of sigma on the reduced grid: below that the grid's own blur is too coarse.
  if (sigma < 2.0)
    return 1;
  int k = 1;
  while (k < 8 && sigma / (k * 2) >= 1.25)
    k *= 2;
  return k;
}

std::vector<float> BlurNode::gaussianWeights(double sigma) {
  const int r = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  std::vector<double> w(static_cast<std::size_t>(r) + 1);
  double sum = 0;
  for (int k = 0; k <= r; ++k) {
    w[static_cast<std::size_t>(k)] = std::exp(-0.5 * k * k / (sigma * sigma));
    sum += k == 0 ? w[0] : 2 * w[static_cast<std::size_t>(k)];
  }
  std::vector<float> out(w.size());
  for (std::size_t k = 0; k < w.size(); ++k)
    out[k] = static_cast<float>(w[k] / sum);
  return out;
}

BlurNode::BlurNode(NodeRef input, double sigma)
    : Node(input->extent().grownBy(3 * sigma, 3 * sigma), {input}), sigma_(sigma), reduction_(reductionFor(sigma)) {
  const double k = reduction_;
  // Variance already spread by the k x k box (k^2 - 1) / 12 and by the bilinear enlargement (a tent of half-width
  // k: k^2 / 6), both in full-resolution pixels.
  const double spread = reduction_ > 1 ? (k * k - 1) / 12.0 + k * k / 6.0 : 0.0;
  reducedSigma_ = reduction_ > 1 ? std::sqrt(std::max(sigma * sigma - spread, 0.25 * k * k)) / k : sigma;
  weights_ = gaussianWeights(reducedSigma_);
}

PixelRect BlurNode::cellsFor(const PixelRect& region) const {
  const double k = reduction_;
  const int c0 = static_cast<int>(std::floor((region.x0 + 0.5) / k - 0.5));
  const int c1 = static_cast<int>(std::floor((region.x1 - 0.5) / k - 0.5)) + 2;
  const int r0 = static_cast<int>(std::floor((region.y0 + 0.5) / k - 0.5));
  const int r1 = static_cast<int>(std::floor((region.y1 - 0.5) / k - 0.5)) + 2;
  return {c0, r0, c1, r1};
}

PixelRect BlurNode::inputRegion(std::size_t, const PixelRect& region) const {
  const int r = static_cast<int>(weights_.size()) - 1;
  if (reduction_ == 1)
    return region.grownBy(r, r);
  const PixelRect cells = cellsFor(region).grownBy(r, r);
  const int k = reduction_;
  return {cells.x0 * k, cells.y0 * k, cells.x1 * k, cells.y1 * k};
}

Tile BlurNode::convolve(EvalContext& ctx, const Tile& src, const PixelRect& out, const std::vector<float>& weights) {
  const int r = static_cast<int>(weights.size()) - 1;
  const int w = out.width();
  const PixelRect mid{out.x0, out.y0 - r, out.x1, out.y1 + r};
  Tile horizontal = ctx.allocate(mid);
  const float* wt = weights.data();
  // Horizontal pass over every row the vertical pass reads, from a zero-padded copy of the source row.
  ctx.parallelRows(mid, [&](int y0, int y1) {
    std::vector<float> padded(static_cast<std::size_t>(w + 2 * r) * 4);
    for (int y = y0; y < y1; ++y) {
      float* dst = horizontal.row(y);
      if (src.isEmpty() || y < src.rect.y0 || y >= src.rect.y1) {
        std::memset(dst, 0, sizeof(float) * 4 * static_cast<std::size_t>(w));
        continue;
      }
      const int px0 = out.x0 - r, px1 = out.x1 + r;
      const int s0 = std::max(px0, src.rect.x0), s1 = std::min(px1, src.rect.x1);
      std::fill(padded.begin(), padded.end(), 0.0f);
      if (s1 > s0) {
        std::memcpy(padded.data() + static_cast<std::ptrdiff_t>(s0 - px0) * 4, src.at(s0, y),
                    sizeof(float) * 4 * static_cast<std::size_t>(s1 - s0));
      }
      const float* p = padded.data() + static_cast<std::ptrdiff_t>(r) * 4;
      for (int x = 0; x < w; ++x) {
        const float* c = p + x * 4;
        F4 acc = load4(c) * wt[0];
        for (int k = 1; k <= r; ++k)
          acc += (load4(c - k * 4) + load4(c + k * 4)) * wt[k];
        store4(dst + x * 4, acc);
      }
    }
  });
  Tile result = ctx.allocate(out);
  const int n = w * 4;
  ctx.parallelRows(out, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* __restrict dst = result.row(y);
      const float* __restrict c = horizontal.row(y);
      const float w0 = wt[0];
      for (int i = 0; i < n; ++i)
        dst[i] = c[i] * w0;
      for (int k = 1; k <= r; ++k) {
        const float* __restrict up = horizontal.row(y + k);
        const float* __restrict down = horizontal.row(y - k);
        const float wk = wt[k];
        for (int i = 0; i < n; ++i)
          dst[i] += (up[i] + down[i]) * wk;
      }
    }
  });
  return result;
}

Tile BlurNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& src = inputs[0];
  if (src.isEmpty())
    return {};
  ctx.countPixels(region.area());
  if (reduction_ == 1)
    return convolve(ctx, src, region, weights_);

  const int k = reduction_;
  const int r = static_cast<int>(weights_.size()) - 1;
  const PixelRect cells = cellsFor(region);
  const PixelRect reducedIn = cells.grownBy(r, r);
  // 1. k x k box average onto the reduced grid (cell (i, j) covers pixels i k ... i k + k - 1).
  Tile reduced = ctx.allocate(reducedIn);
  const float norm = 1.0f / static_cast<float>(k * k);
  ctx.parallelRows(reducedIn, [&](int j0, int j1) {
    for (int j = j0; j < j1; ++j) {
      float* dst = reduced.row(j);
      const int sy0 = std::max(j * k, src.rect.y0), sy1 = std::min(j * k + k, src.rect.y1);
      for (int i = reducedIn.x0; i < reducedIn.x1; ++i) {
        const int sx0 = std::max(i * k, src.rect.x0), sx1 = std::min(i * k + k, src.rect.x1);
        F4 acc = splat(0);
        for (int sy = sy0; sy < sy1; ++sy) {
          const float* row = src.row(sy);
          for (int sx = sx0; sx < sx1; ++sx)
            acc += load4(row + static_cast<std::ptrdiff_t>(sx - src.rect.x0) * 4);
        }
        store4(dst + static_cast<std::ptrdiff_t>(i - reducedIn.x0) * 4, acc * norm);
      }
    }
  });
  // 2. The lessened Gaussian on the reduced grid.
  Tile blurred = convolve(ctx, reduced, cells, weights_);
  reduced = Tile();
  // 3. Bilinear enlargement back to full resolution (cell centres at i k + k / 2).
  Tile out = ctx.allocate(region);
  const double inv = 1.0 / k;
  std::vector<int> colIndex(static_cast<std::size_t>(region.width()));
  std::vector<float> colWeight(static_cast<std::size_t>(region.width()));
  for (int x = region.x0; x < region.x1; ++x) {
    const double u = (x + 0.5) * inv - 0.5;
    const int i = static_cast<int>(std::floor(u));
    colIndex[static_cast<std::size_t>(x - region.x0)] = std::clamp(i - cells.x0, 0, cells.width() - 2);
    colWeight[static_cast<std::size_t>(x - region.x0)] = static_cast<float>(u - i);
  }
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const double v = (y + 0.5) * inv - 0.5;
      const int j = static_cast<int>(std::floor(v));
      const float fy = static_cast<float>(v - j);
      const int jj = std::clamp(j - cells.y0, 0, cells.height() - 2);
      const float* r0 = blurred.data + static_cast<std::ptrdiff_t>(jj) * blurred.stride;
      const float* r1 = r0 + blurred.stride;
      float* dst = out.row(y);
      for (int x = 0; x < region.width(); ++x) {
        const int i = colIndex[static_cast<std::size_t>(x)] * 4;
        const float fx = colWeight[static_cast<std::size_t>(x)];
        const F4 bottom = load4(r0 + i) * (1 - fx) + load4(r0 + i + 4) * fx;
        const F4 top = load4(r1 + i) * (1 - fx) + load4(r1 + i + 4) * fx;
        store4(dst + x * 4, bottom * (1 - fy) + top * fy);
      }
    }
  });
  return out;
}

}  // namespace vidlark::gfx::detail
