#include "platform/gfx/Node.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/Simd.h"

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
  const PixelRect overlap = src.isEmpty() ? PixelRect::none() : src.rect.intersected(rect);
  parallelRows(rect, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* out = t.row(y);
      if (overlap.isEmpty() || y < overlap.y0 || y >= overlap.y1) {
        std::memset(out, 0, sizeof(float) * 4 * static_cast<std::size_t>(rect.width()));
        continue;
      }
      const std::size_t before = static_cast<std::size_t>(overlap.x0 - rect.x0) * 4;
      const std::size_t inside = static_cast<std::size_t>(overlap.width()) * 4;
      const std::size_t after = static_cast<std::size_t>(rect.x1 - overlap.x1) * 4;
      std::memset(out, 0, sizeof(float) * before);
      std::memcpy(out + before, src.at(overlap.x0, y), sizeof(float) * inside);
      std::memset(out + before + inside, 0, sizeof(float) * after);
    }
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
  if (rowStages_ != nullptr && n > 0)
    applyPointStages(*rowStages_, row, row, x, y, n);
}

Node::Node(Rect extent, std::vector<NodeRef> inputs)
    : extent_(extent), domain_(PixelRect::coveringPixels(extent)), inputs_(std::move(inputs)) {}

Node::~Node() = default;

PixelRect Node::inputRegion(std::size_t, const PixelRect& region) const {
  return region;
}

void Node::applyRow(float*, int, int, int) const {}

void Node::applyPlanar(const PlanarRun&, bool) const {}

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

void split(const float* p, Planes& q, int n) {
  float *r = q.r, *g = q.g, *b = q.b, *a = q.a;
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
      r[i] = p[4 * i];
      g[i] = p[4 * i + 1];
      b[i] = p[4 * i + 2];
      a[i] = p[4 * i + 3];
    }
  });
}

void merge(const Planes& q, float* p, int n) {
  const float *r = q.r, *g = q.g, *b = q.b, *a = q.a;
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
      p[4 * i] = r[i];
      p[4 * i + 1] = g[i];
      p[4 * i + 2] = b[i];
      p[4 * i + 3] = a[i];
    }
  });
}

// Premultiplied to straight colour; colour 0 where alpha is not above 0.
void toStraight(Planes& q, int n) {
  float *r = q.r, *g = q.g, *b = q.b, *a = q.a;
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
      const bool some = a[i] > 0;
      const float inv = (some ? 1.0f : 0.0f) / (some ? a[i] : 1.0f);
      r[i] *= inv;
      g[i] *= inv;
      b[i] *= inv;
    }
  });
}

void toPremultiplied(Planes& q, int n) {
  float *r = q.r, *g = q.g, *b = q.b, *a = q.a;
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
      r[i] *= a[i];
      g[i] *= a[i];
      b[i] *= a[i];
    }
  });
}

// What a premultiply and unpremultiply between two straight stages would do: colour 0 where alpha is not above 0.
void clearInvisible(Planes& q, int n) {
  float *r = q.r, *g = q.g, *b = q.b, *a = q.a;
  simdDispatch([=]() VIDLARK_GFX_BODY {
#pragma GCC ivdep
    for (int i = 0; i < n; ++i) {
      const bool some = a[i] > 0;
      r[i] = some ? r[i] : 0.0f;
      g[i] = some ? g[i] : 0.0f;
      b[i] = some ? b[i] : 0.0f;
    }
  });
}

}  // namespace

void applyPointStages(const std::vector<const Node*>& stages, const float* src, float* dst, int x, int y, int n) {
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
            toPremultiplied(planes, m);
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
      if (form == Node::PlanarForm::straight) {
        if (!straight) {
          toStraight(planes, m);
          straight = true;
        } else if (straightStageRan) {
          clearInvisible(planes, m);
        }
        straightStageRan = true;
      } else if (form == Node::PlanarForm::premultiplied && straight) {
        toPremultiplied(planes, m);
        straight = false;
      }
      s->applyPlanar(run, straight);
    }
    if (at == At::planes) {
      if (straight)
        toPremultiplied(planes, m);
      merge(planes, p, m);
    } else if (at == At::input && in != p) {
      std::memcpy(p, in, sizeof(float) * 4 * static_cast<std::size_t>(m));
    }
  }
}

}  // namespace vidlark::gfx::detail
