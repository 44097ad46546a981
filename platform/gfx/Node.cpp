#include "platform/gfx/Node.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/PixelPair.h"
#include "platform/gfx/Simd.h"

#if VIDLARK_GFX_HAS_WIDE_LOOPS
#include <immintrin.h>
#endif

namespace vidlark::gfx::detail {

Tile EvalContext::allocate(const PixelRect& rect) {
  Tile t;
  if (rect.isEmpty())
    return t;
  t.rect = rect;
  t.stride = static_cast<std::ptrdiff_t>(rect.width()) * 4;
  t.storage = buffers_.acquire(static_cast<std::size_t>(t.stride) * static_cast<std::size_t>(rect.height()));
  t.data = t.storage.get();
  return t;
}

Tile EvalContext::allocateCleared(const PixelRect& rect) {
  Tile t = allocate(rect);
  if (t.isEmpty())
    return t;
  parallelRows(rect, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      std::memset(t.row(y), 0, sizeof(float) * static_cast<std::size_t>(t.stride));
  });
  return t;
}

Tile EvalContext::copyOf(const Tile& src, const PixelRect& rect) {
  Tile t = allocate(rect);
  if (t.isEmpty())
    return t;
  parallelRows(rect, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      copyRowOf(src, y, rect.x0, rect.x1, t.row(y));
  });
  return t;
}

void EvalContext::parallelRows(const PixelRect& rect, const std::function<void(int, int)>& body, int minBand) {
  if (rect.isEmpty())
    return;
  const int y0 = rect.y0;
  pool_.parallelFor(
      rect.height(), [&](int begin, int end) { body(y0 + begin, y0 + end); }, minBand);
}

void EvalContext::finishRow(float* row, int x, int y, int n) const {
  finish(combinerOther_, row, x, y, n);
}

void EvalContext::finishRowWith(const Tile& other, float* row, int x, int y, int n) const {
  finish(&other, row, x, y, n);
}

void EvalContext::finish(const Tile* other, float* row, int x, int y, int n) const {
  if (n <= 0)
    return;
  // The last chain hands its planes to the sink where it can.
  bool sunk = false;
  if (rowStages_ != nullptr)
    sunk = applyPointStages(*rowStages_, row, row, x, y, n, combiner_ == nullptr ? sink_ : nullptr);
  if (combiner_ != nullptr)
    combiner_->combineRow(row, *other, x, y, n);
  if (combinedStages_ != nullptr)
    sunk = applyPointStages(*combinedStages_, row, row, x, y, n, sink_);
  if (sink_ != nullptr && !sunk)
    (*sink_)(y, row, x, n);
}

Node::Node(Rect extent, std::vector<NodeRef> inputs)
    : extent_(extent), domain_(PixelRect::coveringPixels(extent)), inputs_(std::move(inputs)) {}

Node::~Node() = default;

PixelRect Node::inputRegion(std::size_t, const PixelRect& region) const {
  return region;
}

void Node::applyRow(float*, int, int, int) const {}

void Node::applyPlanar(const PlanarRun&, bool) const {}

void Node::combineRow(float*, const Tile&, int, int, int) const {}

void Node::combinePlanes(const PlanarRun&, const PlanarRun&) const {}

Tile PointNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  return runPointStages(ctx, {this}, std::move(inputs[0]), region);
}

Tile runPointStages(EvalContext& ctx, const std::vector<const Node*>& stages, Tile source, const PixelRect& region) {
  std::vector<const Node*> work;
  for (const Node* s : stages) {
    if (!s->isIdentityStage())
      work.push_back(s);
  }
  if (work.empty() || region.isEmpty())
    return source.view(region);
  // Colour filters may turn transparent pixels into colour (a bias, an inverted ramp), but Core Image leaves
  // everything outside the input's extent transparent, so only the input's own pixels are worked on.
  const PixelRect area = source.isEmpty() ? PixelRect::none() : source.rect.intersected(region);
  if (area.isEmpty())
    return {};
  ctx.countPixels(area.area());
  Tile out;
  const bool inPlace = source.isUnique() && source.rect == area;
  if (inPlace) {
    out = std::move(source);
  } else {
    out = ctx.allocate(area);
  }
  ctx.parallelRows(area, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      applyPointStages(work, inPlace ? out.row(y) : source.at(area.x0, y), out.row(y), area.x0, y, area.width());
  });
  return out;
}

namespace {

// Pixels per step, so that a chain runs on data that stays in the first-level cache.
constexpr int kChunk = 256;

struct Planes {
  alignas(64) float r[kChunk];
  alignas(64) float g[kChunk];
  alignas(64) float b[kChunk];
  alignas(64) float a[kChunk];
  PlanarRun run(int x, int y, int n) { return {r, g, b, a, x, y, n}; }
};

#if VIDLARK_GFX_HAS_WIDE_LOOPS
// Eight interleaved pixels into the four planes and back: a 4 x 4 transpose in each half of the registers once
// pixels i and i + 4 share a register. Only moves, so the values are those of the plain loops. The pixels are
// loaded and stored by halves of registers: a shuffle across the halves costs several steps on some processors.
VIDLARK_GFX_WIDE int splitWide(const float* p, float* r, float* g, float* b, float* a, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const float* s = p + 4 * i;
    const __m256 p04 = pixelPair(s, s + 16), p15 = pixelPair(s + 4, s + 20);
    const __m256 p26 = pixelPair(s + 8, s + 24), p37 = pixelPair(s + 12, s + 28);
    const __m256 rg01 = _mm256_unpacklo_ps(p04, p15), ba01 = _mm256_unpackhi_ps(p04, p15);
    const __m256 rg23 = _mm256_unpacklo_ps(p26, p37), ba23 = _mm256_unpackhi_ps(p26, p37);
    _mm256_storeu_ps(r + i, _mm256_shuffle_ps(rg01, rg23, 0x44));
    _mm256_storeu_ps(g + i, _mm256_shuffle_ps(rg01, rg23, 0xEE));
    _mm256_storeu_ps(b + i, _mm256_shuffle_ps(ba01, ba23, 0x44));
    _mm256_storeu_ps(a + i, _mm256_shuffle_ps(ba01, ba23, 0xEE));
  }
  return i;
}

VIDLARK_GFX_WIDE int mergeWide(const float* r, const float* g, const float* b, const float* a, float* p, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 rv = _mm256_loadu_ps(r + i), gv = _mm256_loadu_ps(g + i), bv = _mm256_loadu_ps(b + i),
                 av = _mm256_loadu_ps(a + i);
    const __m256 rg01 = _mm256_unpacklo_ps(rv, gv), rg23 = _mm256_unpackhi_ps(rv, gv);
    const __m256 ba01 = _mm256_unpacklo_ps(bv, av), ba23 = _mm256_unpackhi_ps(bv, av);
    const __m256 p04 = _mm256_shuffle_ps(rg01, ba01, 0x44), p15 = _mm256_shuffle_ps(rg01, ba01, 0xEE);
    const __m256 p26 = _mm256_shuffle_ps(rg23, ba23, 0x44), p37 = _mm256_shuffle_ps(rg23, ba23, 0xEE);
    float* d = p + 4 * i;
    _mm_storeu_ps(d, _mm256_castps256_ps128(p04));
    _mm_storeu_ps(d + 4, _mm256_castps256_ps128(p15));
    _mm_storeu_ps(d + 8, _mm256_castps256_ps128(p26));
    _mm_storeu_ps(d + 12, _mm256_castps256_ps128(p37));
    _mm_storeu_ps(d + 16, _mm256_extractf128_ps(p04, 1));
    _mm_storeu_ps(d + 20, _mm256_extractf128_ps(p15, 1));
    _mm_storeu_ps(d + 24, _mm256_extractf128_ps(p26, 1));
    _mm_storeu_ps(d + 28, _mm256_extractf128_ps(p37, 1));
  }
  return i;
}
#endif

}  // namespace

void splitIntoPlanes(const float* p, float* r, float* g, float* b, float* a, int n) {
  int done = 0;
#if VIDLARK_GFX_HAS_WIDE_LOOPS
  if (wideLoops())
    done = splitWide(p, r, g, b, a, n);
#endif
  for (int i = done; i < n; ++i) {
    r[i] = p[4 * i];
    g[i] = p[4 * i + 1];
    b[i] = p[4 * i + 2];
    a[i] = p[4 * i + 3];
  }
}

void mergePlanes(const float* r, const float* g, const float* b, const float* a, float* p, int n) {
  int done = 0;
#if VIDLARK_GFX_HAS_WIDE_LOOPS
  if (wideLoops())
    done = mergeWide(r, g, b, a, p, n);
#endif
  for (int i = done; i < n; ++i) {
    p[4 * i] = r[i];
    p[4 * i + 1] = g[i];
    p[4 * i + 2] = b[i];
    p[4 * i + 3] = a[i];
  }
}

namespace {

void split(const float* p, Planes& q, int n) {
  splitIntoPlanes(p, q.r, q.g, q.b, q.a, n);
}

void merge(const Planes& q, float* p, int n) {
  mergePlanes(q.r, q.g, q.b, q.a, p, n);
}

// Whether every alpha is exactly 1: then unpremultiplying, premultiplying and clearing the invisible leave every
// value as it is (divided or multiplied by 1), so they are skipped (most runs: the camera's pixels are opaque).
bool allOpaque(const PlanarRun& q) {
  const float* a = q.a;
  const int n = q.n;
  int notOpaque = 0;
  int* result = &notOpaque;
  simdDispatch([=]() VIDLARK_GFX_BODY {
    int any = 0;
    for (int i = 0; i < n; ++i)
      any |= a[i] != 1.0f;
    *result = any;
  });
  return notOpaque == 0;
}

// Runs `pixel(r, g, b, a)` on every pixel of the run, unless every alpha is 1 (none of the colour-form changes
// below alters an opaque pixel). `pixel` is marked VIDLARK_GFX_BODY, so that it is compiled into each copy.
template <typename Pixel>
void eachPixelUnlessOpaque(const PlanarRun& q, Pixel pixel) {
  if (allOpaque(q))
    return;
  float *r = q.r, *g = q.g, *b = q.b, *a = q.a;
  const int n = q.n;
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i)
      pixel(r[i], g[i], b[i], a[i]);
  });
}

// Premultiplied to straight colour; colour 0 where alpha is not above 0.
void toStraight(const PlanarRun& q) {
  eachPixelUnlessOpaque(q, [](float& r, float& g, float& b, float a) VIDLARK_GFX_BODY {
    const bool some = a > 0;
    const float inv = (some ? 1.0f : 0.0f) / (some ? a : 1.0f);
    r *= inv;
    g *= inv;
    b *= inv;
  });
}

void toPremultiplied(const PlanarRun& q) {
  eachPixelUnlessOpaque(q, [](float& r, float& g, float& b, float a) VIDLARK_GFX_BODY {
    r *= a;
    g *= a;
    b *= a;
  });
}

// What a premultiply and unpremultiply between two straight stages would do: colour 0 where alpha is not above 0.
void clearInvisible(const PlanarRun& q) {
  eachPixelUnlessOpaque(q, [](float& r, float& g, float& b, float a) VIDLARK_GFX_BODY {
    const bool some = a > 0;
    r = some ? r : 0.0f;
    g = some ? g : 0.0f;
    b = some ? b : 0.0f;
  });
}

// One stage with a planar form on the run: the planes turned to the colour form it needs first (straight: whether
// they hold straight colour; straightStageRan: whether a straight stage ran on them since).
void planarStep(const Node* s, const PlanarRun& run, bool& straight, bool& straightStageRan) {
  const Node::PlanarForm form = s->planarForm();
  if (form == Node::PlanarForm::straight) {
    if (!straight) {
      toStraight(run);
      straight = true;
    } else if (straightStageRan) {
      clearInvisible(run);
    }
    straightStageRan = true;
  } else if (form == Node::PlanarForm::premultiplied && straight) {
    toPremultiplied(run);
    straight = false;
  }
  s->applyPlanar(run, straight);
}

}  // namespace

bool allPlanar(const std::vector<const Node*>& stages) {
  return std::all_of(stages.begin(), stages.end(),
                     [](const Node* s) { return s->planarForm() != Node::PlanarForm::none; });
}

void applyPlanarStages(const std::vector<const Node*>& stages, const PlanarRun& run) {
  bool straight = false, straightStageRan = false;
  for (const Node* s : stages)
    planarStep(s, run, straight, straightStageRan);
  if (straight)
    toPremultiplied(run);
}

bool EvalContext::finishesInPlanes() const {
  auto planar = [](const std::vector<const Node*>* stages) { return stages == nullptr || allPlanar(*stages); };
  return (rowStages_ != nullptr || combiner_ != nullptr) && planar(rowStages_) &&
         (combiner_ == nullptr || (combinerReadsInputRows_ && combiner_->combinesPlanes())) && planar(combinedStages_);
}

void EvalContext::finishPlanesFrom(const PlanarRowMaker& source, const PlanarRowView& other, float* row, int x, int y,
                                   int n) const {
  if (n <= 0)
    return;
  const bool sinkPlanes = sink_ != nullptr && sink_->planes;
  Planes planes;
  for (int x0 = 0; x0 < n; x0 += kChunk) {
    const int m = std::min(kChunk, n - x0);
    const PlanarRun run = planes.run(x + x0, y, m);
    source(run);
    if (rowStages_ != nullptr)
      applyPlanarStages(*rowStages_, run);
    if (combiner_ != nullptr)
      combiner_->combinePlanes(run, other(x + x0, y, m));
    if (combinedStages_ != nullptr)
      applyPlanarStages(*combinedStages_, run);
    if (sinkPlanes)
      sink_->planes(run, x, n);
    else
      merge(planes, row + static_cast<std::ptrdiff_t>(x0) * 4, m);
  }
  if (sink_ != nullptr && !sinkPlanes)
    (*sink_)(y, row, x, n);
}

bool applyPointStages(const std::vector<const Node*>& stages, const float* src, float* dst, int x, int y, int n,
                      const RowSink* sink) {
  const bool sinkPlanes =
      sink != nullptr && sink->planes && !stages.empty() && stages.back()->planarForm() != Node::PlanarForm::none;
  Planes planes;
  for (int x0 = 0; x0 < n; x0 += kChunk) {
    const int m = std::min(kChunk, n - x0);
    const float* in = src + static_cast<std::ptrdiff_t>(x0) * 4;
    float* p = dst + static_cast<std::ptrdiff_t>(x0) * 4;
    const PlanarRun run = planes.run(x + x0, y, m);
    // Where the run's pixels are: still in `in`, in p, or in the planes (straight or premultiplied).
    enum class At { input, row, planes } at = At::input;
    bool straight = false;
    bool straightStageRan = false;
    for (const Node* s : stages) {
      const Node::PlanarForm form = s->planarForm();
      if (form == Node::PlanarForm::none) {
        if (at == At::input && in != p)
          std::memcpy(p, in, sizeof(float) * 4 * static_cast<std::size_t>(m));
        if (at == At::planes) {
          if (straight)
            toPremultiplied(run);
          merge(planes, p, m);
        }
        at = At::row;
        straight = false;
        s->applyRow(p, x + x0, y, m);
        continue;
      }
      if (at != At::planes) {
        split(at == At::input ? in : p, planes, m);
        at = At::planes;
        straight = false;
        straightStageRan = false;
      }
      planarStep(s, run, straight, straightStageRan);
    }
    if (at == At::planes) {
      if (straight)
        toPremultiplied(run);
      if (sinkPlanes)
        sink->planes(run, x, n);
      else
        merge(planes, p, m);
    } else if (at == At::input && in != p) {
      std::memcpy(p, in, sizeof(float) * 4 * static_cast<std::size_t>(m));
    }
  }
  return sinkPlanes;
}

}  // namespace vidlark::gfx::detail
