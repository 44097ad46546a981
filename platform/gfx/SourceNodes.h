#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/Color.h"
#include "platform/gfx/Node.h"

namespace vidlark::gfx::detail {

// 8-bit premultiplied BGRA rows, top row first, in sRGB; linearised over the region a render asks for.
class Bgra8SourceNode final : public Node {
 public:
  Bgra8SourceNode(const std::uint8_t* data, int width, int height, int stride, std::shared_ptr<const void> owner,
                  Point origin);
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  bool finishesRows() const override { return true; }
  // Pixels x0 ... x0 + n - 1 of row y (all inside the domain) into dst, as evaluate() writes them: for a consumer
  // that reads each row once and would otherwise have the whole picture written out first.
  void decodeRow(int y, int x0, int n, float* dst) const;
  // The run's pixels into its planes, the same values.
  void decodePlanes(const PlanarRun& run) const;

 private:
  const std::uint8_t* bytesAt(int x, int y) const;

  const std::uint8_t* data_;
  int width_, height_, stride_;
  int originX_, originY_;
  std::shared_ptr<const void> owner_;
};

// Working-space pixels kept in memory; renders read them without copying.
class PixelsNode final : public Node {
 public:
  explicit PixelsNode(Tile pixels);
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  const Tile& pixels() const { return pixels_; }

 private:
  Tile pixels_;
};

// One colour everywhere.
class ConstantNode final : public Node {
 public:
  explicit ConstantNode(Pixel color);
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  const Pixel& color() const { return color_; }

 private:
  Pixel color_;
};

}  // namespace vidlark::gfx::detail
