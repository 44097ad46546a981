#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "overlay/BoxDecorations.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

namespace vidlark {

// The box pieces that depend only on the box's size, corner radius, shadow look and colour (the rounded mask, the
// highlight edge, the reflection gradient, the blurred and dropped shadow and the glow), kept between frames so that
// a steady box costs no bitmap drawing and no blur. A kept piece is the piece's own pixels over all of its extent,
// worked out once, so frames built from kept pieces show what fresh pieces show (the shadow's fractional drop may
// round a few values one 8-bit step apart, as its resampling then reads a tile with another origin). With keeping
// off every call builds its piece anew. Thread-safe.
class BoxStyleCache {
 public:
  struct Options {
    bool keep = true;
    int threads = 2;            // for working out a piece's pixels, the calling thread included
    std::size_t capacity = 12;  // pieces kept, least recently used dropped first
  };

  BoxStyleCache();
  explicit BoxStyleCache(Options options);
  ~BoxStyleCache();

  gfx::Image roundedMask(double width, double height, double radius);
  gfx::Image highlightEdge(double width, double height, double radius);
  gfx::Image reflectionGradient(double width, double height);
  // The shadow shape moved down by the look's offset.
  gfx::Image shadow(double width, double height, double radius, const BoxShadowLook& look);
  gfx::Image glow(double width, double height, const gfx::Color& color);

  // Pieces built (kept or not) since construction; a kept piece asked for again does not count.
  std::int64_t piecesBuilt() const;

 private:
  enum class Kind { mask, highlight, gradient, shadow, glow };
  using Key = std::array<double, 6>;
  struct Entry {
    Kind kind;
    Key key;
    gfx::Image image;
  };
  template <typename Build>
  gfx::Image lookUp(Kind kind, const Key& key, Build&& build);
  // The image's pixels over its whole extent as a stored picture with the same extent; the image itself when it
  // has no finite extent or is too large to keep.
  gfx::Image freeze(const gfx::Image& image);

  Options options_;
  std::unique_ptr<gfx::Context> context_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::int64_t built_ = 0;
};

}  // namespace vidlark
