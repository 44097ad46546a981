/*
 * Keeps box pieces in a most-recently-used list keyed by kind and up to six numbers. lookUp either
 * moves a hit to the front or builds the piece, freezes it and stores it, dropping entries from
 * the back once past capacity. freeze renders a built piece's pixels once through the cache's own
 * context, so later frames reuse those pixels instead of running the recipe again. One mutex
 * guards both the list and the build count, and each public accessor supplies only its key and its
 * builder.
 */
#include "overlay/BoxStyleCache.h"

#include <algorithm>

#include "overlay/BoxBitmaps.h"
#include "platform/gfx/PixelRect.h"

namespace vidlark {

namespace {

// Larger pieces (boxes reaching far beyond the frame) stay recipes: the render then works out only what it shows.
constexpr std::int64_t kMaxKeptPixels = 2048 * 2048;

}  // namespace

BoxStyleCache::BoxStyleCache() : BoxStyleCache(Options{}) {}

BoxStyleCache::BoxStyleCache(Options options) : options_(options) {
  if (options_.keep) {
    // The context is created only when keeping is on, since freeze alone uses it; it always gets
    // at least one thread.
    context_ = std::make_unique<gfx::Context>(std::max(1, options_.threads));
  }
}

BoxStyleCache::~BoxStyleCache() = default;

std::int64_t BoxStyleCache::piecesBuilt() const {
  std::lock_guard lock(mutex_);
  return built_;
}

template <typename Build>
gfx::Image BoxStyleCache::lookUp(Kind kind, const Key& key, Build&& build) {
  std::lock_guard lock(mutex_);
  // The count is raised first and lowered again on a hit, so only a real build counts; with
  // keeping off every call counts.
  ++built_;
  if (!options_.keep) {
    return build();
  }
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    // The kind is compared too, because unused key slots stay zero: a mask of radius 0 and a
    // gradient of the same size would otherwise share a key.
    if (it->kind == kind && it->key == key) {
      --built_;
      // splice relinks the node without invalidating it, so it->image can still be returned from
      // the front.
      entries_.splice(entries_.begin(), entries_, it);
      return it->image;
    }
  }
  // The build runs while the lock is held, so other callers wait for it.
  gfx::Image image = freeze(build());
  entries_.push_front({kind, key, image});
  // With a capacity of 0 the new entry is dropped at once, but its image is still returned.
  while (entries_.size() > options_.capacity) {
    entries_.pop_back();
  }
  return image;
}

gfx::Image BoxStyleCache::freeze(const gfx::Image& image) {
  const gfx::Rect extent = image.extent();
  if (extent.isEmpty() || extent.isInfinite()) {
    return image;
  }
  const gfx::PixelRect area = gfx::PixelRect::coveringPixels(extent);
  // 2048 × 2048 is 4,194,304 pixels; a larger area is returned unrendered.
  if (area.area() > kMaxKeptPixels) {
    return image;
  }
  std::vector<gfx::Pixel> pixels = context_->renderPixels(image, area);
  return gfx::Image::fromPixels(area.width(), area.height(), std::move(pixels))
      .transformed(gfx::Affine::translation(area.x0, area.y0))
      .cropped(extent);
}

gfx::Image BoxStyleCache::roundedMask(double width, double height, double radius) {
  return lookUp(Kind::mask, {width, height, radius}, [&] { return makeRoundedMask(width, height, radius); });
}

gfx::Image BoxStyleCache::highlightEdge(double width, double height, double radius) {
  return lookUp(Kind::highlight, {width, height, radius}, [&] { return makeHighlightEdge(width, height, radius); });
}

gfx::Image BoxStyleCache::reflectionGradient(double width, double height) {
  return lookUp(Kind::gradient, {width, height}, [&] { return makeReflectionGradient(width, height); });
}

gfx::Image BoxStyleCache::shadow(double width, double height, double radius, const BoxShadowLook& look) {
  // The mask is a piece of its own, looked up before this entry takes the lock.
  const gfx::Image mask = roundedMask(width, height, radius);
  return lookUp(Kind::shadow, {width, height, radius, look.alpha, look.sigma, look.offsetY}, [&] {
    // The drop is applied inside the builder, so the kept piece is already shifted; offsetY is
    // part of the key for that reason.
    return makeShadowShape(mask, width, height, look).transformed(gfx::Affine::translation(0, look.offsetY));
  });
}

gfx::Image BoxStyleCache::glow(double width, double height, const gfx::Color& color) {
  // All four colour components are part of the key, so any change of colour builds a new glow.
  return lookUp(Kind::glow, {width, height, color.red, color.green, color.blue, color.alpha},
                [&] { return makeGlow(width, height, color); });
}

}  // namespace vidlark
