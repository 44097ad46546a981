/*
 * Image is a thin handle over a graph of immutable nodes: each operation returns a new Image whose
 * node wraps the current one, or returns this image, the background or an empty image when no new
 * node is needed. Constructors substitute one shared empty node for null, so node_ always points
 * at a node. Several operations fold into the node they wrap (a crop of a crop, consecutive affine
 * transforms, a transform after a perspective map, a fractional move after a blur), so a chain
 * resamples once. Named filters take this image as input and run through Filter.
 */
#include "platform/gfx/Image.h"

#include <QImage>
#include <cmath>

#include "platform/gfx/BlurNode.h"
#include "platform/gfx/CompositeNodes.h"
#include "platform/gfx/Filter.h"
#include "platform/gfx/GeometryNodes.h"
#include "platform/gfx/SourceNodes.h"

namespace vidlark::gfx {

namespace {

// The node every empty image shares: no extent, no pixels.
class EmptyNode final : public detail::Node {
 public:
  // An empty extent with no inputs, and evaluate() answers every region with a default Tile.
  EmptyNode() : Node(Rect::null(), {}) {}
  Tile evaluate(detail::EvalContext&, const PixelRect&, std::vector<Tile>&) const override { return {}; }
};

const std::shared_ptr<const detail::Node>& emptyNode() {
  // A function-local static, so one node is built on first use and shared by every empty Image.
  static const std::shared_ptr<const detail::Node> node = std::make_shared<EmptyNode>();
  return node;
}

}  // namespace

Image::Image() : node_(emptyNode()) {}

// A null node becomes the shared empty node, which lets extent() dereference node_ without a
// check.
Image::Image(std::shared_ptr<const detail::Node> node) : node_(node ? std::move(node) : emptyNode()) {}

Rect Image::extent() const {
  return node_->extent();
}

Image Image::constantColor(const Color& color) {
  return Image(std::make_shared<detail::ConstantNode>(workingColor(color)));
}

Image Image::fromBGRA8(const std::uint8_t* data, int width, int height, int stride, std::shared_ptr<const void> owner) {
  // Each row needs 4 bytes per pixel, so a width of 10 needs a stride of at least 40; anything
  // less yields an empty image.
  if (data == nullptr || width <= 0 || height <= 0 || stride < width * 4)
    return Image();
  return Image(std::make_shared<detail::Bgra8SourceNode>(data, width, height, stride, std::move(owner), Point{}));
}

Image Image::fromQImage(const QImage& image, Point origin) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0)
    return Image();
  // The converted copy is held by shared_ptr and passed as the node's owner, so the bits read
  // below stay valid as long as the node lives.
  auto held = std::make_shared<const QImage>(image.format() == QImage::Format_ARGB32_Premultiplied
                                                 ? image
                                                 : image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  const std::uint8_t* bits = held->constBits();
  const int width = held->width(), height = held->height();
  const int stride = static_cast<int>(held->bytesPerLine());
  return Image(std::make_shared<detail::Bgra8SourceNode>(bits, width, height, stride, std::move(held), origin));
}

Image Image::fromPixels(int width, int height, std::vector<Pixel> pixels) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return Image();
  }
  auto holder = std::make_shared<std::vector<Pixel>>(std::move(pixels));
  Tile t;
  t.rect = {0, 0, width, height};
  // Four elements per pixel: a 3-pixel-wide image has a stride of 12.
  t.stride = static_cast<std::ptrdiff_t>(width) * 4;
  // Aliasing constructor: storage shares ownership of the vector but points at its data, so the
  // tile keeps the pixels alive.
  t.storage = std::shared_ptr<float>(holder, reinterpret_cast<float*>(holder->data()));
  t.data = t.storage.get();
  return Image(std::make_shared<detail::PixelsNode>(std::move(t)));
}

Image Image::cropped(const Rect& rect) const {
  if (isEmpty())
    return Image();
  const Rect e = extent();
  const Rect r = e.intersected(rect);
  if (r.isEmpty())
    return Image();
  // Nothing to cut: for an extent of 0,0,100,100 and a rect of -10,-10,200,200, r equals e and
  // this image is returned without a node.
  if (rect.isInfinite() || r == e)
    return *this;
  if (const auto* crop = dynamic_cast<const detail::CropNode*>(node_.get())) {
    // Crop of a crop: the rectangles are intersected and the inner crop's input is wrapped, so the
    // chain stays one crop deep.
    return Image(std::make_shared<detail::CropNode>(crop->inputs()[0], crop->rect().intersected(rect)));
  }
  return Image(std::make_shared<detail::CropNode>(node_, rect));
}

Image Image::clampedToExtent() const {
  if (isEmpty())
    return Image();
  // An infinite extent already has a pixel everywhere, so clamping would change nothing.
  if (extent().isInfinite())
    return *this;
  return Image(std::make_shared<detail::ClampNode>(node_));
}

Image Image::tiledVertically() const {
  if (isEmpty() || extent().isInfinite())
    return *this;
  return Image(std::make_shared<detail::RowTileNode>(node_));
}

Image Image::transformed(const Affine& transform) const {
  if (isEmpty() || transform.isIdentity())
    return *this;
  // The node maps through the inverse, so a singular transform yields an empty image.
  if (!transform.isInvertible())
    return Image();
  // Every pixel of a constant is the same, so no transform changes it.
  if (dynamic_cast<const detail::ConstantNode*>(node_.get()) != nullptr)
    return *this;
  if (const auto* affine = dynamic_cast<const detail::AffineNode*>(node_.get())) {
    // Fold: one resample for any number of consecutive transforms.
    const Affine folded = affine->transform().concatenated(transform);
    if (folded.isIdentity())
      return Image(affine->inputs()[0]);
    return Image(std::make_shared<detail::AffineNode>(affine->inputs()[0], folded));
  }
  if (const auto* perspective = dynamic_cast<const detail::PerspectiveNode*>(node_.get())) {
    // Fold: a transform after a perspective map is the perspective map onto the transformed corners (it maps lines
    // to lines), one resample instead of two.
    std::array<Point, 4> quad = perspective->quad();
    for (Point& corner : quad)
      corner = transform.map(corner);
    return Image(std::make_shared<detail::PerspectiveNode>(perspective->inputs()[0], quad));
  }
  int dx = 0, dy = 0;
  // Only a translation by a fraction of a pixel on a blur that allows shifting is folded; the
  // shift adds to the blur's current one.
  if (const auto* blur = dynamic_cast<const detail::BlurNode*>(node_.get());
      blur != nullptr && blur->shiftable() && transform.isTranslation() &&
      !detail::AffineNode::wholePixelMove(transform, &dx, &dy)) {
    // A move by a fraction of a pixel is folded into the blur's enlargement, which resamples anyway; a move by
    // whole pixels costs nothing as it is.
    return Image(std::make_shared<detail::BlurNode>(
        blur->source(), blur->sigma(), Point{blur->shift().x + transform.tx, blur->shift().y + transform.ty}));
  }
  return Image(std::make_shared<detail::AffineNode>(node_, transform));
}

Image Image::gaussianBlurred(double sigma) const {
  // !(sigma > 0) also rejects NaN, and infinite sigma is refused by the isfinite check.
  if (isEmpty() || !(sigma > 0) || !std::isfinite(sigma))
    return *this;
  if (dynamic_cast<const detail::ConstantNode*>(node_.get()) != nullptr)
    return *this;
  return Image(std::make_shared<detail::BlurNode>(node_, sigma));
}

Image Image::compositedOver(const Image& background) const {
  if (isEmpty())
    return background;
  if (background.isEmpty())
    return *this;
  return Image(detail::makeBlend(node_, background.node_, detail::BlendNode::Mode::sourceOver));
}

Image Image::withBandBelow(const Image& band, int row) const {
  // Unlike compositedOver, an empty band or image is not short-circuited here.
  return Image(std::make_shared<detail::RowBandsNode>(band.node_, node_, row));
}

Image Image::applyingFilter(std::string_view name, const FilterParameters& parameters) const {
  auto filter = Filter::make(name);
  if (!filter)
    return Image();
  // The input image is set first, so a parameter with kCIInputImageKey replaces it.
  filter->setValue(kCIInputImageKey, *this);
  for (const auto& [key, value] : parameters)
    filter->setValue(key, value);
  auto output = filter->outputImage();
  // A filter that yields no output image gives an empty image.
  return output ? *output : Image();
}

Image Image::applyingFilter(std::string_view name) const {
  return applyingFilter(name, {});
}

}  // namespace vidlark::gfx
