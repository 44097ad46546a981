#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/BufferPool.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/PixelRect.h"
#include "platform/gfx/WorkerPool.h"

namespace vidlark::gfx {

// What a render computed: every node adds the pixels it produced (the seam for "only the visible window is
// worked on").
struct RenderStats {
  std::int64_t evaluatedPixels = 0;
};

// Renders images (Core Image's CIContext). Owns the worker pool that splits pixel loops into row bands and the
// pool of recycled buffers; one render at a time per context (renders are not re-entrant). Not copyable.
class Context {
 public:
  // `threads` counts the calling thread: 1 renders on the caller alone, 2 adds one helper thread.
  explicit Context(int threads = 2);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  int threadCount() const { return pool_.threadCount(); }

  // The final render: `bounds` of the image (whole pixels, e.g. 0, 0, 1280, 720) written as BGRA8, premultiplied,
  // sRGB-encoded and clamped, into `destination`, top row first, `rowBytes` apart (at least 4 x the width). Every
  // pixel of the bounds is written (transparent where the image has nothing). No full-frame intermediate is
  // copied: the last pass encodes straight into the destination rows. Returns what was computed; writes nothing
  // when the destination or the sizes are unusable.
  RenderStats render(const Image& image, const Rect& bounds, std::uint8_t* destination, std::ptrdiff_t rowBytes);

  // Working-space pixels (linear, premultiplied, not clamped) of `bounds`, bottom row first, for tests and tools.
  std::vector<Pixel> renderPixels(const Image& image, const PixelRect& bounds, RenderStats* stats = nullptr);
  // The pixels of `bounds` worked out once, as an image of their own with extent `bounds` (transparent where the
  // image has nothing), held in the context's recycled buffers: for pictures that later frames read again. The
  // result stays valid after the context is gone.
  Image renderToImage(const Image& image, const PixelRect& bounds);
  // One working-space pixel.
  Pixel pixelAt(const Image& image, int x, int y);

 private:
  WorkerPool pool_;
  BufferPool buffers_;
};

}  // namespace vidlark::gfx
