#include "effects/ScrolledPattern.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/gfx/Context.h"

namespace vidlark::effects {

namespace {

// Pixels of the visible frame and a little more; a 9:16 video's tall extent is worked out per frame instead.
constexpr double kMaxKeptArea = 1.6e6;
constexpr std::size_t kKeptPatterns = 4;
// Columns beyond the views' reach, so that the blur's dark edge never shows.
constexpr int kMargin = 16;

struct KeptPattern {
  std::string name;
  gfx::Rect extent;
  gfx::Image pixels;  // rows y0 ... y0 + 2 H of the pattern
};

std::mutex keptMutex;
std::vector<KeptPattern> kept;  // newest last

std::optional<gfx::Image> findKept(const std::string& name, const gfx::Rect& extent) {
  std::lock_guard lock(keptMutex);
  for (const KeptPattern& p : kept) {
    if (p.name == name && p.extent == extent)
      return p.pixels;
  }
  return std::nullopt;
}

gfx::Image makeKept(const std::string& name, const gfx::Rect& extent, const gfx::Image& pattern,
                    const gfx::PixelRect& area) {
  gfx::Context context(2);
  gfx::Image pixels = context.renderToImage(pattern, area);
  std::lock_guard lock(keptMutex);
  std::erase_if(kept, [&](const KeptPattern& p) { return p.name == name && p.extent == extent; });
  if (kept.size() >= kKeptPatterns)
    kept.erase(kept.begin());
  kept.push_back({name, extent, pixels});
  return pixels;
}

}  // namespace

gfx::Image scrolledPattern(const std::string& name, const gfx::Rect& extent, int reachX, const PatternBuilder& build,
                           int dx, int dy, KeptAssetMaker* maker) {
  if (extent.isEmpty() || extent.isInfinite())
    return gfx::Image();
  const int x0 = static_cast<int>(std::floor(extent.minX())), y0 = static_cast<int>(std::floor(extent.minY()));
  const int x1 = static_cast<int>(std::ceil(extent.maxX())), y1 = static_cast<int>(std::ceil(extent.maxY()));
  const int period = y1 - y0;
  const int reach = reachX + kMargin;
  const gfx::Rect periodRect{double(x0 - reach), double(y0), double(x1 - x0 + 2 * reach), double(period)};
  if (extent.width * extent.height > kMaxKeptArea || std::abs(dx) > reachX) {
    return build(periodRect).transformed(gfx::Affine::translation(dx, dy)).cropped(extent);
  }
  const gfx::PixelRect area{x0 - reachX, y0, x1 + reachX, y0 + 2 * period};
  std::optional<gfx::Image> pixels = findKept(name, extent);
  if (!pixels) {
    if (maker && !maker->makesAtOnce()) {
      const std::string key = "pattern " + name + " " + std::to_string(x0) + " " + std::to_string(y0) + " " +
                              std::to_string(x1) + " " + std::to_string(y1);
      maker->makeLater(key,
                       [name, extent, build, periodRect, area] { makeKept(name, extent, build(periodRect), area); });
      maker->markWaiting();
      return gfx::Image();
    }
    pixels = makeKept(name, extent, build(periodRect), area);
  }
  // Row y of the view shows pattern row y - dy, which repeats every period: kept row a for the view's first row.
  const int m = (-dy) % period;
  const int a = y0 + (m < 0 ? m + period : m);
  return pixels->transformed(gfx::Affine::translation(dx, y0 - a)).cropped(extent);
}

}  // namespace vidlark::effects
