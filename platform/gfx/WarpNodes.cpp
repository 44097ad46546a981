#include "platform/gfx/WarpNodes.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/GeometryNodes.h"
#include "platform/gfx/Sampling.h"
#include "platform/gfx/Simd.h"

#if VIDLARK_GFX_HAS_WIDE_LOOPS
#include <immintrin.h>
#endif

namespace vidlark::gfx::detail {

namespace {
PixelRect roiPixels(const RoiFunction& roi, const PixelRect& region) {
  const Rect r = region.toRect();
  return PixelRect::coveringPixels(roi ? roi(r) : r).grownBy(1, 1);
}
}  // namespace

WarpNode::WarpNode(NodeRef input, const Rect& extent, Function function, RoiFunction roi, std::vector<double> arguments)
    : Node(extent, {std::move(input)}),
      function_(std::move(function)),
      roi_(std::move(roi)),
      arguments_(std::move(arguments)) {}

PixelRect WarpNode::inputRegion(std::size_t, const PixelRect& region) const {
  return roiPixels(roi_, region);
}

Tile WarpNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& src = inputs[0];
  if (src.isEmpty())
    return {};
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* d = out.row(y);
      for (int x = region.x0; x < region.x1; ++x, d += 4) {
        const Point s = function_({x + 0.5, y + 0.5}, arguments_);
        store4(d, sampleBilinear(src, s.x, s.y));
      }
    }
  });
  return out;
}

namespace {
// Columns first ... last - 1 move by the same rows: their taps lie side by side, `offset` floats from the row's.
struct ColumnRun {
  int first, last;
  std::ptrdiff_t offset;
};

#if VIDLARK_GFX_HAS_WIDE_LOOPS
// Columns [from, to) of a row whose taps need no clamping, two a step: the same sums, in the same order and with the
// same fused multiply-adds, as the per-pixel loop. Within a run of columns that move by the same rows, one load of
// eight floats gives two pixels' left taps and the next one their right taps; `weights` holds each column's row
// fraction four times over, so that one load gives both pixels' fractions.
VIDLARK_GFX_WIDE void unclampedRunWide(const float* rowStart, const std::vector<ColumnRun>& runs, const float* weights,
                                       std::ptrdiff_t stride, float ax, int from, int to, float* d) {
  const __m256 right = _mm256_set1_ps(ax), left = _mm256_set1_ps(1 - ax), one = _mm256_set1_ps(1);
  for (const ColumnRun& run : runs) {
    const int first = std::max(run.first, from), last = std::min(run.last, to);
    if (first >= last)
      continue;
    const float* taps = rowStart + run.offset;
    int k = first;
    for (; k + 2 <= last; k += 2) {
      const float* p = taps + k * 4;
      const __m256 ay = _mm256_loadu_ps(weights + k * 4);
      const __m256 bottom = _mm256_fmadd_ps(_mm256_loadu_ps(p), left, _mm256_mul_ps(_mm256_loadu_ps(p + 4), right));
      const __m256 top =
          _mm256_fmadd_ps(_mm256_loadu_ps(p + stride), left, _mm256_mul_ps(_mm256_loadu_ps(p + stride + 4), right));
      _mm256_storeu_ps(d + k * 4, _mm256_fmadd_ps(bottom, _mm256_sub_ps(one, ay), _mm256_mul_ps(top, ay)));
    }
    if (k < last) {
      const float* p = taps + k * 4;
      const __m128 ay = _mm_loadu_ps(weights + k * 4);
      const __m128 l = _mm256_castps256_ps128(left), r = _mm256_castps256_ps128(right);
      const __m128 bottom = _mm_fmadd_ps(_mm_loadu_ps(p), l, _mm_mul_ps(_mm_loadu_ps(p + 4), r));
      const __m128 top = _mm_fmadd_ps(_mm_loadu_ps(p + stride), l, _mm_mul_ps(_mm_loadu_ps(p + stride + 4), r));
      _mm_storeu_ps(d + k * 4, _mm_fmadd_ps(bottom, _mm_sub_ps(_mm256_castps256_ps128(one), ay), _mm_mul_ps(top, ay)));
    }
  }
}
#endif

const ClampNode* asClamp(const NodeRef& node) {
  return dynamic_cast<const ClampNode*>(node.get());
}
}  // namespace

SeparableWarpNode::SeparableWarpNode(NodeRef input, const Rect& extent, Shift shiftXOfY, Shift shiftYOfX,
                                     RoiFunction roi, std::vector<double> arguments)
    : Node(extent, {asClamp(input) ? asClamp(input)->inputs()[0] : input}),
      throughClamp_(asClamp(input) != nullptr),
      shiftX_(std::move(shiftXOfY)),
      shiftY_(std::move(shiftYOfX)),
      roi_(std::move(roi)),
      arguments_(std::move(arguments)) {}

PixelRect SeparableWarpNode::inputRegion(std::size_t, const PixelRect& region) const {
  const PixelRect need = roiPixels(roi_, region);
  if (!throughClamp_)
    return need;
  // What the clamp would have read for `need`.
  return ClampNode::readFor(inputs()[0]->domain(), need);
}

Tile SeparableWarpNode::evaluateThroughClamp(EvalContext& ctx, const PixelRect& region, const Tile& src) const {
  // The clamp repeats the tile's edge pixels outwards: every tap index is clamped to the tile.
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  const int w = src.rect.width(), h = src.rect.height();
  // Per column: the whole rows that shiftY moves by and the fraction left over, so that a pixel's source row is
  // its own row plus that move (the source point y + 0.5 + shiftY(x), sampled bilinearly).
  const int n = region.width();
  std::vector<int> rowMove(static_cast<std::size_t>(n), 0);
  std::vector<float> rowFraction(static_cast<std::size_t>(n), 0.0f);
  if (shiftY_) {
    for (int x = region.x0; x < region.x1; ++x) {
      const double dy = shiftY_(x + 0.5, arguments_);
      const double fy = std::floor(dy);
      rowMove[static_cast<std::size_t>(x - region.x0)] = static_cast<int>(std::clamp(fy, -1e9, 1e9));
      rowFraction[static_cast<std::size_t>(x - region.x0)] = static_cast<float>(dy - fy);
    }
  }
  // The reach of the row moves, so that a row whose taps all lie inside the tile's rows is known at once; and each
  // column's move as a distance in floats.
  const int lowestMove = n > 0 ? *std::min_element(rowMove.begin(), rowMove.end()) : 0;
  const int highestMove = n > 0 ? *std::max_element(rowMove.begin(), rowMove.end()) : 0;
  // Made rows lie in a window of the source's width.
  const RowMaker* maker = ctx.inputRows();
  const std::ptrdiff_t tileStride = maker != nullptr ? static_cast<std::ptrdiff_t>(w) * 4 : src.stride;
  std::vector<std::ptrdiff_t> rowOffset(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    rowOffset[static_cast<std::size_t>(k)] =
        static_cast<std::ptrdiff_t>(rowMove[static_cast<std::size_t>(k)]) * tileStride;
  [[maybe_unused]] const bool wide = wideLoops();
  std::vector<ColumnRun> runs;
  std::vector<float> weights;
  if (wide) {
    for (int k = 0; k < n; ++k) {
      const std::ptrdiff_t offset = rowOffset[static_cast<std::size_t>(k)];
      if (runs.empty() || runs.back().offset != offset)
        runs.push_back({k, k + 1, offset});
      else
        runs.back().last = k + 1;
    }
    weights.resize(static_cast<std::size_t>(n) * 4);
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
      std::fill_n(weights.begin() + static_cast<std::ptrdiff_t>(k * 4), 4, rowFraction[k]);
  }
  // Made rows: a window of the source rows that the band's current row reads, slid down the picture as the rows go
  // (rows still needed moved to its start, the next ones made after them), each row made once a band.
  const int reach = highestMove - lowestMove + 2;
  const int windowRows = std::min(h, reach + 96);
  ctx.parallelRows(region, [&](int y0, int y1) {
    // Room for the band's rows and the reach, up to the window's size (from the pool: no clearing, nothing kept).
    const int rowsHere = std::min(windowRows, y1 - y0 + reach + 1);
    std::shared_ptr<float> windowBlock;
    if (maker != nullptr)
      windowBlock = ctx.buffers().acquire(static_cast<std::size_t>(rowsHere) * static_cast<std::size_t>(tileStride));
    float* const window = windowBlock.get();
    int windowFirst = 0, windowCount = 0;  // tile rows [windowFirst, windowFirst + windowCount) are held
    // Tile rows [lo, hi] into the window.
    auto hold = [&](int lo, int hi) {
      if (windowCount == 0 || lo < windowFirst || hi >= windowFirst + rowsHere) {
        const int kept = windowCount > 0 && lo >= windowFirst ? std::max(0, windowFirst + windowCount - lo) : 0;
        if (kept > 0 && lo > windowFirst)
          std::memmove(window, window + static_cast<std::ptrdiff_t>(lo - windowFirst) * tileStride,
                       sizeof(float) * static_cast<std::size_t>(kept) * static_cast<std::size_t>(tileStride));
        windowFirst = lo;
        windowCount = kept;
      }
      for (int j = windowFirst + windowCount; j <= hi; ++j, ++windowCount)
        (*maker)(src.rect.y0 + j, src.rect.x0, w, window + static_cast<std::ptrdiff_t>(j - windowFirst) * tileStride);
    };
    for (int y = y0; y < y1; ++y) {
      const double dx = shiftX_ ? shiftX_(y + 0.5, arguments_) : 0.0;
      const double fx = std::floor(dx);
      const int columnMove = static_cast<int>(std::clamp(fx, -1e9, 1e9));
      const float ax = static_cast<float>(dx - fx);
      const int i0 = region.x0 - src.rect.x0 + columnMove;  // the left tap of column region.x0
      const int j0 = y - src.rect.y0;
      // Where tile row j is: rows + (j - first) * stride.
      if (maker != nullptr)
        hold(std::clamp(j0 + lowestMove, 0, h - 1), std::clamp(j0 + highestMove + 1, 0, h - 1));
      const float* rows = maker != nullptr ? window : src.data;
      const int first = maker != nullptr ? windowFirst : 0;
      const std::ptrdiff_t stride = tileStride;
      const int* moves = rowMove.data();
      const float* fractions = rowFraction.data();
      float* d = out.row(y);
      // Columns whose four taps lie inside the tile need no clamping: [inner0, inner1) when every row tap of this
      // row does.
      int inner0 = 0, inner1 = 0;
      if (j0 + lowestMove >= 0 && j0 + highestMove + 1 <= h - 1) {
        inner0 = std::clamp(-i0, 0, n);
        inner1 = std::clamp(w - 1 - i0, inner0, n);
      }
      auto clamped = [=](int from, int to) {
        simdDispatch([=]() VIDLARK_GFX_BODY {
          for (int k = from; k < to; ++k) {
            const int i = i0 + k, j = j0 + moves[k];
            const int ia = std::clamp(i, 0, w - 1), ib = std::clamp(i + 1, 0, w - 1);
            const int ja = std::clamp(j, 0, h - 1), jb = std::clamp(j + 1, 0, h - 1);
            const float* r0 = rows + static_cast<std::ptrdiff_t>(ja - first) * stride;
            const float* r1 = rows + static_cast<std::ptrdiff_t>(jb - first) * stride;
            const float ay = fractions[k];
            const F4 bottom = load4(r0 + ia * 4) * (1 - ax) + load4(r0 + ib * 4) * ax;
            const F4 top = load4(r1 + ia * 4) * (1 - ax) + load4(r1 + ib * 4) * ax;
            store4(d + k * 4, bottom * (1 - ay) + top * ay);
          }
        });
      };
      clamped(0, inner0);
      if (inner1 > inner0) {
        // The same sums as the clamped loop, over taps that need no clamp.
        const float* rowStart =
            rows + static_cast<std::ptrdiff_t>(j0 - first) * stride + static_cast<std::ptrdiff_t>(i0) * 4;
        const std::ptrdiff_t* offsets = rowOffset.data();
#if VIDLARK_GFX_HAS_WIDE_LOOPS
        if (wide)
          unclampedRunWide(rowStart, runs, weights.data(), stride, ax, inner0, inner1, d);
        else
#endif
          simdDispatch([=]() VIDLARK_GFX_BODY {
            for (int k = inner0; k < inner1; ++k) {
              const float* r0 = rowStart + offsets[k] + k * 4;
              const float* r1 = r0 + stride;
              const float ay = fractions[k];
              const F4 bottom = load4(r0) * (1 - ax) + load4(r0 + 4) * ax;
              const F4 top = load4(r1) * (1 - ax) + load4(r1 + 4) * ax;
              store4(d + k * 4, bottom * (1 - ay) + top * ay);
            }
          });
      }
      clamped(std::max(inner0, inner1), n);
      ctx.finishRow(d, region.x0, y, n);
    }
  });
  return out;
}

Tile SeparableWarpNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& src = inputs[0];
  // Rows are made only through a clamp (makesInputRows()); the tile then gives where the pixels are.
  if (throughClamp_ && ctx.inputRows() != nullptr)
    return src.rect.isEmpty() ? Tile{} : evaluateThroughClamp(ctx, region, src);
  if (src.isEmpty())
    return {};
  if (throughClamp_)
    return evaluateThroughClamp(ctx, region, src);
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  std::vector<double> dy(static_cast<std::size_t>(region.width()), 0.0);
  if (shiftY_) {
    for (int x = region.x0; x < region.x1; ++x)
      dy[static_cast<std::size_t>(x - region.x0)] = shiftY_(x + 0.5, arguments_);
  }
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* d = out.row(y);
      const double dx = shiftX_ ? shiftX_(y + 0.5, arguments_) : 0.0;
      if (!shiftY_ && y >= src.rect.y0 && y < src.rect.y1) {
        // One sideways move for the whole row: two taps with fixed weights.
        const double u = dx;
        const double fu = std::floor(u);
        const int shift = static_cast<int>(fu);
        const float f = static_cast<float>(u - fu);
        const float* row = src.row(y);
        auto tap = [&](int sx) {
          return sx >= src.rect.x0 && sx < src.rect.x1 ? load4(row + (sx - src.rect.x0) * 4) : splat(0);
        };
        for (int x = region.x0; x < region.x1; ++x, d += 4) {
          store4(d, tap(x + shift) * (1 - f) + tap(x + shift + 1) * f);
        }
        ctx.finishRow(out.row(y), region.x0, y, region.width());
        continue;
      }
      for (int x = region.x0; x < region.x1; ++x, d += 4) {
        const double sx = x + 0.5 + dx, sy = y + 0.5 + dy[static_cast<std::size_t>(x - region.x0)];
        store4(d, sampleBilinearInside(src, sx, sy));
      }
      ctx.finishRow(out.row(y), region.x0, y, region.width());
    }
  });
  return out;
}

}  // namespace vidlark::gfx::detail
