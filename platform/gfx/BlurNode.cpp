#include "platform/gfx/BlurNode.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/gfx/GeometryNodes.h"
#include "platform/gfx/Sampling.h"
#include "platform/gfx/Simd.h"
#include "platform/gfx/SourceNodes.h"

// The two-pixel vectors of the convolution loops stay inside always-inlined helpers and the loops themselves; no call
// passes one, so the differing conventions of the wide and baseline copies do not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vidlark::gfx::detail {

namespace {

const ClampNode* asClamp(const NodeRef& node) {
  return dynamic_cast<const ClampNode*>(node.get());
}

// The enlargement that the reduced grid may sample directly: an affine map without rotation or shear that enlarges
// by at least k along both axes; nullptr otherwise.
const AffineNode* asEnlargement(const NodeRef& node, int k) {
  const auto* affine = dynamic_cast<const AffineNode*>(node.get());
  if (affine == nullptr || k <= 1)
    return nullptr;
  const Affine& m = affine->transform();
  return m.b == 0 && m.c == 0 && std::abs(m.a) >= k && std::abs(m.d) >= k ? affine : nullptr;
}

// A turned or sheared resample behind crops only, or nullptr.
const AffineNode* asSlantedResample(const NodeRef& node) {
  const auto* affine = dynamic_cast<const AffineNode*>(behindCrops(node.get()));
  return affine != nullptr && affine->slants() ? affine : nullptr;
}

// What the blur reads: past a clamp to its input; for an enlargement the same map made smaller by k, which puts
// reduced cell (i, j) at pixel (i, j); for a turned resample its input, which the blur resamples row by row itself.
NodeRef blurInput(const NodeRef& input, double sigma) {
  if (const ClampNode* clamp = asClamp(input))
    return clamp->inputs()[0];
  if (const AffineNode* affine = asSlantedResample(input))
    return affine->inputs()[0];
  const int k = BlurNode::reductionFor(sigma);
  if (const AffineNode* affine = asEnlargement(input, k)) {
    const double inv = 1.0 / k;
    return std::make_shared<AffineNode>(affine->inputs()[0], affine->transform().concatenated(Affine::scale(inv, inv)));
  }
  return input;
}

// The pixels [xa, xb) of row y of src, with what lies beyond src as `edges` says: a pointer into src when the row
// lies inside it, else into `scratch` (room for xb - xa pixels); nullptr when the row is all transparent.
const float* sourceRow(const Tile& src, int y, int xa, int xb, BlurNode::Edges edges, float* scratch) {
  const PixelRect& s = src.rect;
  if (edges == BlurNode::Edges::repeat) {
    y = std::clamp(y, s.y0, s.y1 - 1);
  } else if (y < s.y0 || y >= s.y1) {
    return nullptr;
  }
  const float* row = src.row(y);
  if (xa >= s.x0 && xb <= s.x1)
    return row + static_cast<std::ptrdiff_t>(xa - s.x0) * 4;
  const int leftEnd = std::min(xb, std::max(xa, s.x0));     // [xa, leftEnd) lies left of src
  const int rightBegin = std::max(xa, std::min(xb, s.x1));  // [rightBegin, xb) lies right of it
  const bool repeat = edges == BlurNode::Edges::repeat;
  const F4 left = repeat ? load4(row) : splat(0);
  const F4 right = repeat ? load4(row + static_cast<std::ptrdiff_t>(s.width() - 1) * 4) : splat(0);
  for (int x = xa; x < leftEnd; ++x)
    store4(scratch + static_cast<std::ptrdiff_t>(x - xa) * 4, left);
  if (rightBegin > leftEnd) {
    std::memcpy(scratch + static_cast<std::ptrdiff_t>(leftEnd - xa) * 4, row + (leftEnd - s.x0) * 4,
                sizeof(float) * 4 * static_cast<std::size_t>(rightBegin - leftEnd));
  }
  for (int x = std::max(rightBegin, leftEnd); x < xb; ++x)
    store4(scratch + static_cast<std::ptrdiff_t>(x - xa) * 4, right);
  return scratch;
}

// Floats per block of the convolution loops: the sums stay in four vector registers while the taps are added.
// Written with explicit vectors: left to itself the compiler interchanged the loops for some taps and ran those one
// float at a time.
constexpr int kBlock = 32;

// dst[i] = w[0] at(0)[i] + sum over k of w[k] (at(-k)[i] + at(k)[i]), for i in [0, n), where at(k) is the input
// k taps away: along a row (a stride) or down the rows (a pointer each).
template <typename At>
VIDLARK_GFX_BODY inline void symmetricSum(const At& at, float* __restrict dst, int n, const float* wt, int r) {
  int i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    const float* c = at(0) + i;
    const float w0 = wt[0];
    F8 a0 = load8(c) * w0, a1 = load8(c + 8) * w0, a2 = load8(c + 16) * w0, a3 = load8(c + 24) * w0;
    for (int k = 1; k <= r; ++k) {
      const float* lo = at(-k) + i;
      const float* hi = at(k) + i;
      const float wk = wt[k];
      a0 += (load8(lo) + load8(hi)) * wk;
      a1 += (load8(lo + 8) + load8(hi + 8)) * wk;
      a2 += (load8(lo + 16) + load8(hi + 16)) * wk;
      a3 += (load8(lo + 24) + load8(hi + 24)) * wk;
    }
    store8(dst + i, a0);
    store8(dst + i + 8, a1);
    store8(dst + i + 16, a2);
    store8(dst + i + 24, a3);
  }
  for (; i < n; ++i) {
    float acc = at(0)[i] * wt[0];
    for (int k = 1; k <= r; ++k)
      acc += (at(-k)[i] + at(k)[i]) * wt[k];
    dst[i] = acc;
  }
}

// Along a row: the taps are `step` floats apart.
void symmetricTaps(const float* c, std::ptrdiff_t step, float* __restrict dst, int n, const float* wt, int r) {
  simdDispatch([=]() VIDLARK_GFX_BODY {
    symmetricSum([c, step](int k) VIDLARK_GFX_BODY { return c + k * step; }, dst, n, wt, r);
  });
}

// Down the rows: rows[r] is the centre, rows[r - k] and rows[r + k] the rows k away.
void symmetricRows(const float* const* rows, float* __restrict dst, int n, const float* wt, int r) {
  simdDispatch([=]() VIDLARK_GFX_BODY {
    symmetricSum([rows, r](int k) VIDLARK_GFX_BODY { return rows[r + k]; }, dst, n, wt, r);
  });
}

void addInto(float* __restrict acc, const float* __restrict p, int n) {
  simdDispatch([=]() VIDLARK_GFX_BODY {
    for (int i = 0; i < n; ++i)
      acc[i] += p[i];
  });
}

// Adds the pixels [xa, xb) of row y of src (beyond it: as `edges` says) into sum, reading the row in place: the
// transparent parts add nothing, repeated edge pixels are added one by one.
void addSourceRow(float* sum, const Tile& src, int y, int xa, int xb, BlurNode::Edges edges) {
  const PixelRect& s = src.rect;
  const bool repeat = edges == BlurNode::Edges::repeat;
  if (repeat) {
    y = std::clamp(y, s.y0, s.y1 - 1);
  } else if (y < s.y0 || y >= s.y1) {
    return;
  }
  const float* row = src.row(y);
  const int a = std::clamp(s.x0, xa, xb), b = std::clamp(s.x1, a, xb);
  if (b > a)
    addInto(sum + static_cast<std::ptrdiff_t>(a - xa) * 4, row + static_cast<std::ptrdiff_t>(a - s.x0) * 4,
            (b - a) * 4);
  if (!repeat)
    return;
  const F4 left = load4(row), right = load4(row + static_cast<std::ptrdiff_t>(s.width() - 1) * 4);
  for (int x = xa; x < a; ++x)
    store4(sum + static_cast<std::ptrdiff_t>(x - xa) * 4, load4(sum + static_cast<std::ptrdiff_t>(x - xa) * 4) + left);
  for (int x = std::max(b, a); x < xb; ++x) {
    float* q = sum + static_cast<std::ptrdiff_t>(x - xa) * 4;
    store4(q, load4(q) + (x < s.x0 ? left : right));
  }
}

// The 2 x 2 box average of rows a and b onto n cells: (a0 + b0) + (a1 + b1) for each, times norm.
void halveRows(const float* a, const float* b, float* __restrict dst, int n, float norm) {
  simdDispatch([=]() VIDLARK_GFX_BODY {
    for (int i = 0; i < n; ++i) {
      const F8 v = load8(a + i * 8) + load8(b + i * 8);
      const F4 left = __builtin_shufflevector(v, v, 0, 1, 2, 3);
      const F4 right = __builtin_shufflevector(v, v, 4, 5, 6, 7);
      store4(dst + i * 4, (left + right) * norm);
    }
  });
}

// The K x K box average of K rows onto n cells: the rows' sum of each column, then those sums added from left to
// right, times norm (the order in which the padded sums add them).
template <int K>
void averageCells(const float* const* rows, float* __restrict dst, int n, float norm) {
  const float* r[K];
  for (int q = 0; q < K; ++q)
    r[q] = rows[q];
  simdDispatch([=]() VIDLARK_GFX_BODY {
    for (int i = 0; i < n; ++i) {
      F4 acc = splat(0);
      for (int q = 0; q < K; ++q) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i * K + q) * 4;
        F4 column = load4(r[0] + at);
        for (int row = 1; row < K; ++row)
          column += load4(r[row] + at);
        acc = q == 0 ? column : acc + column;
      }
      store4(dst + static_cast<std::ptrdiff_t>(i) * 4, acc * norm);
    }
  });
}

void lerpRows(const float* __restrict a, const float* __restrict b, float t, float* __restrict dst, int n) {
  simdDispatch([=]() VIDLARK_GFX_BODY {
    for (int i = 0; i < n; ++i)
      dst[i] = a[i] + (b[i] - a[i]) * t;
  });
}

}  // namespace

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

BlurNode::BlurNode(NodeRef input, double sigma, Point shift)
    : Node(input->extent().grownBy(3 * sigma, 3 * sigma).translated(shift.x, shift.y), {blurInput(input, sigma)}),
      source_(std::move(input)),
      sigma_(sigma),
      shift_(shift),
      throughClamp_(asClamp(source_) != nullptr),
      sampled_(asEnlargement(source_, reductionFor(sigma)) != nullptr),
      reduction_(reductionFor(sigma)) {
  assert(reduction_ > 1 || (shift.x == 0 && shift.y == 0));
  const double k = reduction_;
  // Variance already spread by the k x k box (k^2 - 1) / 12 and by the bilinear enlargement (a tent of half-width
  // k: k^2 / 6), both in full-resolution pixels.
  const double spread = reduction_ > 1 ? (k * k - 1) / 12.0 + k * k / 6.0 : 0.0;
  reducedSigma_ = reduction_ > 1 ? std::sqrt(std::max(sigma * sigma - spread, 0.25 * k * k)) / k : sigma;
  weights_ = gaussianWeights(reducedSigma_);
  if (!sampled_) {
    rows_ = dynamic_cast<const Bgra8SourceNode*>(inputs()[0].get());
    resampled_ = throughClamp_ ? nullptr : asSlantedResample(source_);
  }
}

BlurNode::Picture BlurNode::picture(const Tile& input) const {
  Picture p;
  p.input = &input;
  if (rows_ != nullptr) {
    p.shape.rect = rows_->domain();
    p.maker = [this](int y, int x0, int n, float* dst) { rows_->decodeRow(y, x0, n, dst); };
  } else if (resampled_ != nullptr) {
    p.shape.rect = source_->domain();
    if (!input.isEmpty())
      p.maker = [this, &input](int y, int x0, int n, float* dst) { resampled_->sampleRow(input, y, x0, n, dst); };
  }
  p.nothing = rows_ != nullptr || resampled_ != nullptr ? !p.maker || p.shape.rect.isEmpty() : input.isEmpty();
  return p;
}

PixelRect BlurNode::cellsFor(const PixelRect& region) const {
  const double k = reduction_;
  const int c0 = static_cast<int>(std::floor((region.x0 + 0.5 - shift_.x) / k - 0.5));
  const int c1 = static_cast<int>(std::floor((region.x1 - 0.5 - shift_.x) / k - 0.5)) + 2;
  const int r0 = static_cast<int>(std::floor((region.y0 + 0.5 - shift_.y) / k - 0.5));
  const int r1 = static_cast<int>(std::floor((region.y1 - 0.5 - shift_.y) / k - 0.5)) + 2;
  return {c0, r0, c1, r1};
}

PixelRect BlurNode::inputRegion(std::size_t, const PixelRect& region) const {
  if (rows_ != nullptr)
    return PixelRect::none();
  if (resampled_ != nullptr) {
    // What the resample reads for the pixels of the picture that the blur reads.
    const int r = static_cast<int>(weights_.size()) - 1;
    PixelRect need = region.grownBy(r, r);
    if (reduction_ > 1) {
      const PixelRect cells = cellsFor(region).grownBy(r, r);
      const int k = reduction_;
      need = {cells.x0 * k, cells.y0 * k, cells.x1 * k, cells.y1 * k};
    }
    need = need.intersected(source_->domain());
    return need.isEmpty() ? PixelRect::none() : resampled_->inputRegion(0, need);
  }
  const int r = static_cast<int>(weights_.size()) - 1;
  PixelRect need;
  if (reduction_ == 1) {
    need = region.grownBy(r, r);
  } else if (sampled_) {
    return cellsFor(region).grownBy(r, r);
  } else {
    const PixelRect cells = cellsFor(region).grownBy(r, r);
    const int k = reduction_;
    need = {cells.x0 * k, cells.y0 * k, cells.x1 * k, cells.y1 * k};
  }
  if (!throughClamp_)
    return need;
  // What the clamp would have read for `need`.
  return ClampNode::readFor(inputs()[0]->domain(), need);
}

Tile BlurNode::convolve(EvalContext& ctx, const Tile& src, const PixelRect& out, const std::vector<float>& weights,
                        Edges edges, bool finish, const RowMaker* maker) {
  const int r = static_cast<int>(weights.size()) - 1;
  const int w = out.width();
  const int n = w * 4;
  const float* wt = weights.data();
  Tile result = ctx.allocate(out);
  if (result.isEmpty())
    return result;
  // Each band keeps the horizontal pass of the 2r + 1 rows its current output row reads in a ring, so the
  // intermediate picture never leaves the cache.
  const int ringRows = 2 * r + 1;
  // The outputs [inside0, inside1) whose taps lie inside the source's columns.
  const int inside0 = std::clamp(src.rect.x0 + r, out.x0, out.x1);
  const int inside1 = std::clamp(src.rect.x1 - r, inside0, out.x1);
  ctx.parallelRows(
      out,
      [&](int y0, int y1) {
        // Left unset: every slot is written before it is read (a band's ring is a few hundred kilobytes, which
        // clearing would push through memory for nothing).
        const auto ring =
            std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(ringRows) * static_cast<std::size_t>(n));
        const auto scratch = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(w + 2 * r) * 4);
        // A decoded row: the source's columns that the outputs' taps reach, and at least its edge pixel (which
        // repeated edges repeat).
        const PixelRect& s = src.rect;
        const int decoded0 = std::clamp(out.x0 - r, s.x0, s.x1 - 1);
        const int decoded1 = std::clamp(out.x1 + r, decoded0 + 1, s.x1);
        const auto line = std::make_unique_for_overwrite<float[]>(
            maker != nullptr ? static_cast<std::size_t>(decoded1 - decoded0) * 4 : 0);
        std::vector<const float*> rows(static_cast<std::size_t>(ringRows));
        auto slot = [&](int y) { return ring.get() + static_cast<std::ptrdiff_t>((y - y0 + r) % ringRows) * n; };
        // Outputs whose taps all lie inside the source row read it in place; only the few at either end, whose taps
        // reach past it, go through a padded copy of what they read.
        auto horizontal = [&](int y) {
          float* dst = slot(y);
          const int yy = edges == Edges::repeat ? std::clamp(y, src.rect.y0, src.rect.y1 - 1) : y;
          if (yy < src.rect.y0 || yy >= src.rect.y1) {
            std::memset(dst, 0, sizeof(float) * static_cast<std::size_t>(n));
            return;
          }
          Tile decoded;
          if (maker != nullptr) {
            decoded.rect = {decoded0, yy, decoded1, yy + 1};
            decoded.data = line.get();
            decoded.stride = static_cast<std::ptrdiff_t>(decoded1 - decoded0) * 4;
            (*maker)(yy, decoded0, decoded1 - decoded0, decoded.data);
          }
          const Tile& from = maker != nullptr ? decoded : src;
          auto padded = [&](int xa, int xb) {
            if (xb <= xa)
              return;
            const float* p = sourceRow(from, yy, xa - r, xb + r, edges, scratch.get());
            symmetricTaps(p + static_cast<std::ptrdiff_t>(r) * 4, 4, dst + static_cast<std::ptrdiff_t>(xa - out.x0) * 4,
                          (xb - xa) * 4, wt, r);
          };
          padded(out.x0, inside0);
          if (inside1 > inside0) {
            symmetricTaps(from.at(inside0, yy), 4, dst + static_cast<std::ptrdiff_t>(inside0 - out.x0) * 4,
                          (inside1 - inside0) * 4, wt, r);
          }
          padded(std::max(inside0, inside1), out.x1);
        };
        for (int y = y0 - r; y < y0 + r; ++y)
          horizontal(y);
        RowTarget target(ctx, result);
        for (int y = y0; y < y1; ++y) {
          horizontal(y + r);
          for (int k = -r; k <= r; ++k)
            rows[static_cast<std::size_t>(k + r)] = slot(y + k);
          float* dst = finish ? target.row(y) : result.row(y);
          symmetricRows(rows.data(), dst, n, wt, r);
          if (finish)
            ctx.finishRow(dst, out.x0, y, w);
        }
      },
      std::max(16, 4 * r));
  return result;
}

Tile BlurNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Edges edges = throughClamp_ ? Edges::repeat : Edges::transparent;
  // A picture whose rows the blur makes itself is given by its pixels alone (without the pixels): each row is made
  // as it is read.
  const Picture p = picture(inputs[0]);
  if (p.nothing)
    return {};
  ctx.countPixels(region.area());
  if (reduction_ == 1)
    return convolve(ctx, p.source(), region, weights_, edges, true, p.maker ? &*p.maker : nullptr);
  const Tile blurred = reducedBlur(ctx, region, inputs[0]);
  const Enlargement enlarged = enlargement(region);
  Tile out = ctx.allocate(region);
  ctx.parallelRows(region, [&](int y0, int y1) {
    std::vector<float> mixed(static_cast<std::size_t>(enlarged.cells.width()) * 4);
    RowTarget target(ctx, out);
    for (int y = y0; y < y1; ++y) {
      float* dst = target.row(y);
      enlarged.row(blurred, y, mixed.data(), dst);
      ctx.finishRow(dst, region.x0, y, region.width());
    }
  });
  return out;
}

Tile BlurNode::reducedBlur(EvalContext& ctx, const PixelRect& region, const Tile& input) const {
  const Edges edges = throughClamp_ ? Edges::repeat : Edges::transparent;
  const Picture p = picture(input);
  if (p.nothing)
    return {};
  const Tile& src = p.source();
  const bool makes = p.maker.has_value();
  const int k = reduction_;
  const int r = static_cast<int>(weights_.size()) - 1;
  const PixelRect cells = cellsFor(region);
  const PixelRect reducedIn = cells.grownBy(r, r);
  // 1. k x k box average onto the reduced grid (cell (i, j) covers pixels i k ... i k + k - 1), or the enlargement
  // sampled there already.
  Tile reduced = sampled_ ? ctx.copyOf(src, reducedIn) : ctx.allocate(reducedIn);
  const float norm = 1.0f / static_cast<float>(k * k);
  const int xa = reducedIn.x0 * k, xb = reducedIn.x1 * k;
  const int span = (xb - xa) * 4;
  // The cells whose k columns all lie inside the source, [inside0, inside1) (floor and ceiling divisions, as the
  // source may start left of 0).
  const PixelRect& s = src.rect;
  const int inside0 = std::clamp(s.x0 >= 0 ? (s.x0 + k - 1) / k : -((-s.x0) / k), reducedIn.x0, reducedIn.x1);
  const int inside1 = std::clamp(s.x1 >= 0 ? s.x1 / k : -((-s.x1 + k - 1) / k), inside0, reducedIn.x1);
  // A decoded band: the k source rows of one row of cells (those inside the picture, or the edge rows that
  // repeated edges repeat there), over the columns the cells read and at least the edge pixel.
  const int decoded0 = std::clamp(xa, s.x0, s.x1 - 1);
  const int decoded1 = std::clamp(xb, decoded0 + 1, s.x1);
  const std::ptrdiff_t decodedStride = static_cast<std::ptrdiff_t>(decoded1 - decoded0) * 4;
  ctx.parallelRows(sampled_ ? PixelRect::none() : reducedIn, [&](int j0, int j1) {
    std::vector<float> sum(static_cast<std::size_t>(span));
    std::vector<float> band(makes ? static_cast<std::size_t>(k * decodedStride) : 0);
    Tile decoded;
    const Tile* source = &src;
    auto decodeBand = [&](int j) {
      const bool repeat = edges == Edges::repeat;
      const int first = repeat ? std::clamp(j * k, s.y0, s.y1 - 1) : std::max(j * k, s.y0);
      const int end = repeat ? std::clamp(j * k + k - 1, s.y0, s.y1 - 1) + 1 : std::min(j * k + k, s.y1);
      decoded.rect = {decoded0, first, decoded1, std::max(first, end)};
      decoded.data = band.data();
      decoded.stride = decodedStride;
      for (int y = first; y < end; ++y)
        (*p.maker)(y, decoded0, decoded1 - decoded0, decoded.row(y));
      source = &decoded;
    };
    // Cells [c0, c1) of row j summed over the source rows into `sum` and averaged.
    auto cellsOf = [&](int j, int c0, int c1) {
      if (c1 <= c0)
        return;
      const int from = c0 * k, to = c1 * k;
      std::fill(sum.begin(), sum.begin() + static_cast<std::ptrdiff_t>(to - from) * 4, 0.0f);
      for (int sy = j * k; sy < j * k + k; ++sy)
        addSourceRow(sum.data(), *source, sy, from, to, edges);
      float* dst = reduced.at(c0, j);
      for (int i = 0; i < c1 - c0; ++i) {
        const float* c = sum.data() + static_cast<std::ptrdiff_t>(i) * k * 4;
        F4 acc = load4(c);
        for (int q = 1; q < k; ++q)
          acc += load4(c + q * 4);
        store4(dst + static_cast<std::ptrdiff_t>(i) * 4, acc * norm);
      }
    };
    for (int j = j0; j < j1; ++j) {
      if (makes)
        decodeBand(j);
      if ((k == 2 || k == 4) && j * k >= s.y0 && j * k + k - 1 < s.y1 && inside1 > inside0) {
        // All k rows inside the source: the cells under it straight from them, the same sums in the same order;
        // the cells at the sides (over the edges or past them) as any other row's.
        const int n = inside1 - inside0;
        if (k == 2) {
          halveRows(source->at(inside0 * 2, j * 2), source->at(inside0 * 2, j * 2 + 1), reduced.at(inside0, j), n,
                    norm);
        } else {
          const float* rows[4];
          for (int q = 0; q < 4; ++q)
            rows[q] = source->at(inside0 * 4, j * 4 + q);
          averageCells<4>(rows, reduced.at(inside0, j), n, norm);
        }
        cellsOf(j, reducedIn.x0, inside0);
        cellsOf(j, inside1, reducedIn.x1);
        continue;
      }
      cellsOf(j, reducedIn.x0, reducedIn.x1);
    }
  });
  // 2. The lessened Gaussian on the reduced grid (which covers all that it reads).
  return convolve(ctx, reduced, cells, weights_);
}

BlurNode::Enlargement BlurNode::enlargement(const PixelRect& region) const {
  // Bilinear enlargement back to full resolution (cell centres at i k + k / 2).
  Enlargement e;
  e.region = region;
  e.cells = cellsFor(region);
  e.inverse = 1.0 / reduction_;
  e.shiftY = shift_.y;
  e.colIndex.resize(static_cast<std::size_t>(region.width()));
  e.colWeight.resize(static_cast<std::size_t>(region.width()));
  for (int x = region.x0; x < region.x1; ++x) {
    const double u = (x + 0.5 - shift_.x) * e.inverse - 0.5;
    const int i = static_cast<int>(std::floor(u));
    e.colIndex[static_cast<std::size_t>(x - region.x0)] = std::clamp(i - e.cells.x0, 0, e.cells.width() - 2);
    e.colWeight[static_cast<std::size_t>(x - region.x0)] = static_cast<float>(u - i);
  }
  return e;
}

void BlurNode::Enlargement::row(const Tile& blurred, int y, float* mixed, float* dst) const {
  const int cellFloats = cells.width() * 4;
  const double v = (y + 0.5 - shiftY) * inverse - 0.5;
  const int j = static_cast<int>(std::floor(v));
  const float fy = static_cast<float>(v - j);
  const int jj = std::clamp(j - cells.y0, 0, cells.height() - 2);
  const float* r0 = blurred.data + static_cast<std::ptrdiff_t>(jj) * blurred.stride;
  lerpRows(r0, r0 + blurred.stride, fy, mixed, cellFloats);
  const float* m = mixed;
  const int* index = colIndex.data();
  const float* weight = colWeight.data();
  const int width = region.width();
  simdDispatch([=]() VIDLARK_GFX_BODY {
    int x = 0;
    while (x < width) {
      const int i = index[x] * 4;
      // Two neighbours that read neighbouring cell pairs (every pair at a reduction of 2) in one vector.
      if (x + 1 < width && index[x + 1] * 4 == i + 4) {
        const float f0 = weight[x], f1 = weight[x + 1];
        const F8 a = load8(m + i);
        store8(dst + x * 4, a + (load8(m + i + 4) - a) * F8{f0, f0, f0, f0, f1, f1, f1, f1});
        x += 2;
        continue;
      }
      // The run of outputs that read the same cell pair (k of them at a reduction of k): the pair and its
      // difference loaded once for all of them.
      const F4 a = load4(m + i);
      const F4 d = load4(m + i + 4) - a;
      do {
        store4(dst + x * 4, a + d * weight[x]);
        ++x;
      } while (x < width && index[x] * 4 == i);
    }
  });
}

}  // namespace vidlark::gfx::detail
