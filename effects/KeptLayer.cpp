/*
 * Keeps drawn layers in one process-wide list of at most twelve entries, looked up by kind and key
 * under one mutex. keptAsset returns a kept entry when there is one and marks it most recently
 * used; otherwise it makes the layer at once, or hands the make to the maker and returns the
 * newest entry of the same kind meanwhile. store puts each finished make at the end, replacing an
 * entry with the same kind and key and dropping the least recently used. keptLayer first trims a
 * drawn picture to its non-clear box; keptLayerImage first renders an image over the pixels it
 * covers.
 */
#include "effects/KeptLayer.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/PixelRect.h"

namespace vidlark::effects {

namespace {

constexpr std::size_t kKeptLayers = 12;

struct Entry {
  std::string kind;
  std::string key;
  gfx::Image image;
};

std::mutex keptMutex;
std::vector<Entry> kept;  // most recently used last

// The layer's pixels that are not clear, as a picture of their box (rows counted upwards from the layer's bottom).
gfx::Image drawnPart(const QImage& drawn) {
  if (drawn.isNull())
    return gfx::Image();
  const QImage layer = drawn.format() == QImage::Format_ARGB32_Premultiplied
                           ? drawn
                           : drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = layer.width(), h = layer.height();
  // The starting values mean no pixel found yet, so right still below zero after the scan means
  // the layer is fully clear.
  int left = w, right = -1, top = h, bottom = -1;  // memory rows, top first
  for (int r = 0; r < h; ++r) {
    const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(r));
    for (int c = 0; c < w; ++c) {
      if (qAlpha(row[c]) != 0) {
        left = std::min(left, c);
        right = std::max(right, c);
        top = std::min(top, r);
        bottom = std::max(bottom, r);
      }
    }
  }
  if (right < 0)
    return gfx::Image();
  // Turns memory rows (top first) into y-up rows: with h = 100 and opaque rows 10 to 19, the box
  // spans y 80 to 90.
  const gfx::PixelRect box{left, h - 1 - bottom, right + 1, h - top};
  gfx::Context context(1);
  return context.renderToImage(gfx::Image::fromQImage(layer), box);
}

gfx::Image pixelsOf(const gfx::Image& layer) {
  const gfx::Rect extent = layer.extent();
  if (extent.isEmpty() || extent.isInfinite())
    return gfx::Image();
  gfx::Context context(1);
  return context.renderToImage(layer, gfx::PixelRect::coveringPixels(extent));
}

gfx::Image store(const std::string& kind, const std::string& key, gfx::Image image) {
  std::lock_guard lock(keptMutex);
  // A finished background make replaces its own kind and key instead of adding a duplicate entry.
  std::erase_if(kept, [&](const Entry& e) { return e.kind == kind && e.key == key; });
  if (kept.size() >= kKeptLayers)
    kept.erase(kept.begin());
  kept.push_back({kind, key, std::move(image)});
  return kept.back().image;
}

gfx::Image keptAsset(const std::string& kind, const std::string& key, std::function<gfx::Image()> make,
                     KeptAssetMaker* maker) {
  std::optional<gfx::Image> standIn;
  {
    std::lock_guard lock(keptMutex);
    const auto found =
        std::find_if(kept.begin(), kept.end(), [&](const Entry& e) { return e.kind == kind && e.key == key; });
    if (found != kept.end()) {
      // The rotate moves the hit to the back, making it the most recently used.
      std::rotate(found, found + 1, kept.end());
      return kept.back().image;
    }
    // Searching from the back finds the newest layer of the same kind.
    const auto sameKind = std::find_if(kept.rbegin(), kept.rend(), [&](const Entry& e) { return e.kind == kind; });
    if (sameKind != kept.rend())
      standIn = sameKind->image;
  }
  if (!maker || maker->makesAtOnce())
    return store(kind, key, make());
  // The job copies kind, key and make because it may run after this call returns; the maker drops
  // it while the same key is still pending.
  maker->makeLater("layer " + kind + " " + key, [kind, key, make = std::move(make)] { store(kind, key, make()); });
  if (standIn)
    return *standIn;
  // With nothing to stand in, the frame is marked waiting and gets the empty image.
  maker->markWaiting();
  return gfx::Image();
}

}  // namespace

gfx::Image keptLayer(const std::string& kind, const std::string& key, std::function<QImage()> draw,
                     KeptAssetMaker* maker) {
  return keptAsset(
      kind, key, [draw = std::move(draw)] { return drawnPart(draw()); }, maker);
}

gfx::Image keptLayerImage(const std::string& kind, const std::string& key, std::function<gfx::Image()> make,
                          KeptAssetMaker* maker) {
  return keptAsset(
      kind, key, [make = std::move(make)] { return pixelsOf(make()); }, maker);
}

}  // namespace vidlark::effects
