#include "effects/GrainStep.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Filters.h"

namespace vidlark::effects {

namespace {

// The grain has no time input, so its pixels are the same in every frame of an extent: they are rendered once and
// kept (for the extents of ordinary camera pictures; larger ones are computed each frame). Two entries cover the
// two users of the step.
constexpr double kMaxCachedArea = 1.5e6;
constexpr std::size_t kCacheEntries = 2;

struct CachedGrain {
  gfx::Rect extent;
  double alpha = 0;
  gfx::Image image;
};

std::mutex cacheMutex;
std::vector<CachedGrain> cache;  // newest last

gfx::Image rendered(const gfx::Image& grain, const gfx::Rect& extent) {
  const int x0 = static_cast<int>(std::floor(extent.minX())), y0 = static_cast<int>(std::floor(extent.minY()));
  const int x1 = static_cast<int>(std::ceil(extent.maxX())), y1 = static_cast<int>(std::ceil(extent.maxY()));
  gfx::Context context(1);
  std::vector<gfx::Pixel> pixels = context.renderPixels(grain, {x0, y0, x1, y1});
  return gfx::Image::fromPixels(x1 - x0, y1 - y0, std::move(pixels))
      .transformed(gfx::Affine::translation(x0, y0))
      .cropped(extent);
}

gfx::Image keep(const gfx::Image& grain, const gfx::Rect& extent, double alpha) {
  gfx::Image image = rendered(grain, extent);
  std::lock_guard lock(cacheMutex);
  std::erase_if(cache, [&](const CachedGrain& entry) { return entry.extent == extent && entry.alpha == alpha; });
  if (cache.size() >= kCacheEntries) {
    cache.erase(cache.begin());
  }
  cache.push_back({extent, alpha, image});
  return image;
}

// The grain layer, or nothing while the maker makes it.
std::optional<gfx::Image> grainLayer(const gfx::Image& noise, const gfx::Rect& extent, double alpha,
                                     KeptAssetMaker* maker) {
  const gfx::Image grain = gfx::filters::colorMatrix(
      gfx::filters::colorControls(noise.cropped(extent), {.saturation = 0}), {.alpha = gfx::Vector(0, 0, 0, alpha)});
  if (extent.isEmpty() || extent.isInfinite() || extent.width * extent.height > kMaxCachedArea) {
    return grain;
  }
  {
    std::lock_guard lock(cacheMutex);
    for (const CachedGrain& entry : cache) {
      if (entry.extent == extent && entry.alpha == alpha) {
        return entry.image;
      }
    }
  }
  if (maker && !maker->makesAtOnce()) {
    const std::string key = "grain " + std::to_string(extent.x) + " " + std::to_string(extent.y) + " " +
                            std::to_string(extent.width) + " " + std::to_string(extent.height) + " " +
                            std::to_string(alpha);
    maker->makeLater(key, [grain, extent, alpha] { keep(grain, extent, alpha); });
    maker->markWaiting();
    return std::nullopt;
  }
  return keep(grain, extent, alpha);
}

}  // namespace

gfx::Image applyGrain(const gfx::Image& picture, const gfx::Rect& extent, double alpha, KeptAssetMaker* maker) {
  const std::optional<gfx::Image> noise = gfx::filters::randomNoise();
  if (!noise) {
    return picture;
  }
  const std::optional<gfx::Image> grain = grainLayer(*noise, extent, alpha, maker);
  return grain ? grain->compositedOver(picture) : picture;
}

}  // namespace vidlark::effects
