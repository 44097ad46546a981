#pragma once

#include <optional>

#include "platform/gfx/Node.h"

// Filters that combine pictures, all on premultiplied values.
namespace vidlark::gfx::detail {

// Two-picture blends: source over (s + b (1 - sa)), screen (s + b - s b, alpha included) and multiply (s b, every
// channel: transparent where either is, so its extent is the intersection).
//
// A faded source (an alpha-only colour matrix) of source over and screen is read through when what it fades is a
// picture of its own (not a colour chain): the fade is applied as the blend reads each source pixel, so the faded
// picture is never written out.
class BlendNode final : public Node {
 public:
  enum class Mode { sourceOver, screen, multiply };
  BlendNode(NodeRef source, NodeRef background, Mode mode);
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  bool finishesRows() const override { return true; }
  Mode mode() const { return mode_; }
  // The fade applied to the source (its first input) as it is blended: 1 where there is none.
  float sourceScale() const { return sourceScale_; }
  // Over and screen: the source's rows blended onto the background as they are finished.
  std::optional<std::size_t> combinedInput() const override;
  void combineRow(float* row, const Tile& other, int x, int y, int n) const override;
  bool combinesPlanes() const override { return mode_ != Mode::multiply; }
  void combinePlanes(const PlanarRun& run, const PlanarRun& other) const override;

 private:
  Mode mode_;
  float sourceScale_ = 1;
};

class RadialGradientNode;

// A radial gradient (cropped to `domain`) screened or laid source-over onto a background: the gradient's pixels are
// worked out row by row as they are blended instead of being written out as a picture of their own. The result is
// written into the background's pixels when nobody else sees them.
class GradientBlendNode final : public Node {
 public:
  GradientBlendNode(std::shared_ptr<const RadialGradientNode> gradient, const Rect& extent, const PixelRect& domain,
                    NodeRef background, BlendNode::Mode mode);
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  bool finishesRows() const override { return true; }
  // Where the background covers the whole gradient, each pixel depends only on the background's pixel at the same
  // place, so the blend runs as a stage on the rows of whatever produces the background.
  bool isPointStage() const override { return pointStage_; }
  void applyRow(float* pixels, int x, int y, int n) const override;

 private:
  std::shared_ptr<const RadialGradientNode> gradient_;
  PixelRect gradientDomain_;
  bool over_;
  bool pointStage_;
};

class Bgra8SourceNode;
class PixelsNode;

// A layer of pixels already there (kept pixels, or 8-bit rows decoded as they are read), behind crops only,
// screened or laid source-over onto a background, as BlendNode does it. Where the background covers the layer, each
// pixel depends only on the background's pixel at the same place, so the blend runs as a stage on the rows of
// whatever produces the background instead of a pass of its own over the whole picture.
class LayerBlendNode final : public Node {
 public:
  // `layer`'s node behind its crops must be a PixelsNode or a Bgra8SourceNode (see layerOf()).
  LayerBlendNode(NodeRef layer, NodeRef background, BlendNode::Mode mode);
  // The node behind the crops of `source` that a LayerBlendNode can read, or nullptr.
  static const Node* layerOf(const NodeRef& source);
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  bool finishesRows() const override { return true; }
  bool isPointStage() const override { return pointStage_; }
  void applyRow(float* pixels, int x, int y, int n) const override;

 private:
  NodeRef layer_;
  PixelRect layerDomain_;
  const PixelsNode* pixels_ = nullptr;
  const Bgra8SourceNode* rows_ = nullptr;
  bool over_;
  bool pointStage_;
};

// The blend of source onto background: a GradientBlendNode for a cropped radial gradient, a LayerBlendNode for a
// layer of pixels, else a BlendNode.
NodeRef makeBlend(const NodeRef& source, const NodeRef& background, BlendNode::Mode mode);

// n pixels of source, times k, laid source-over onto under, into o: a source-over BlendNode's sums for a row of two
// pictures that may not be written.
void blendRowOver(float* o, const float* source, const float* under, int n, float k);

// Two pictures one above the other: the lower input's pixels in the rows under `split`, the upper input's from
// `split` up (each only in its own rows). What an opaque band laid over the bottom rows of a picture gives, without
// the hidden rows of the picture being worked out. At the top of a render the rows are read from the two tiles as
// they are, never copied into one (see Evaluator).
class RowBandsNode final : public Node {
 public:
  RowBandsNode(NodeRef lower, NodeRef upper, int split);
  int split() const { return split_; }
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;

 private:
  int split_;
};

class LinearGradientNode;

// A mask made of gradients alone: a linear or radial gradient, or the product of two (each behind crops). Its
// pixels are worked out row by row as a blend reads them, the same values as the picture the nodes would give.
class GradientMask {
 public:
  // The gradient mask that node is, or nothing.
  static std::optional<GradientMask> of(const Node& node);
  // The premultiplied pixels x0 ... x0 + n - 1 of row y into p, for pixels inside the node's domain; scratch
  // holds n pixels too.
  void fillRow(float* p, float* scratch, int x0, int y, int n) const;
  // Whether every row is one colour (gradients that change only upwards).
  bool constantAlongRows() const;

 private:
  struct Factor {
    const LinearGradientNode* linear = nullptr;
    const RadialGradientNode* radial = nullptr;
    void fillRow(float* p, int x0, int y, int n) const;
  };
  Factor first_;
  std::optional<Factor> second_;  // multiplied by first_
};

// CIBlendWithMask: b + (s - b) m, m = the mask's luma clamped to 0...1 (0 outside the mask). A gradient mask is
// worked out row by row as it is read.
class BlendWithMaskNode final : public Node {
 public:
  BlendWithMaskNode(NodeRef source, NodeRef background, NodeRef mask);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  const GradientMask* gradientMask() const { return gradientMask_ ? &*gradientMask_ : nullptr; }

 private:
  std::optional<GradientMask> gradientMask_;
};

// The last step of CIBloom: the picture plus intensity times its blur (colour), alpha a + (1 - a) min(1, k ab).
class BloomCombineNode final : public Node {
 public:
  BloomCombineNode(NodeRef input, NodeRef blurred, float intensity);
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  // The glow's rows added to the picture as the blur finishes them.
  std::optional<std::size_t> combinedInput() const override { return 1; }
  void combineRow(float* row, const Tile& other, int x, int y, int n) const override;

 private:
  float intensity_;
};

// CIEdges: the Sobel gradient magnitude of each colour channel (scaled so that a unit step gives 1) times the
// intensity; alpha kept.
class EdgesNode final : public Node {
 public:
  EdgesNode(NodeRef input, float intensity);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  bool finishesRows() const override { return true; }
  bool makesInputRows() const override { return true; }

 private:
  float intensity_;
  bool grey_;  // the input's colour channels are equal: the stencil runs on one of them
};

// CIDisplacementDistortion: each pixel shows the input at p + scale (m.r - 0.5, m.g - 0.5), m the displacement
// map's straight colour at p clamped to 0...1 (grey 0.5, or no map, moves nothing). A clamped input is sampled
// with its taps moved onto the nearest edge pixel, so the clamped picture is never written out.
class DisplacementNode final : public Node {
 public:
  DisplacementNode(NodeRef input, NodeRef map, float scale);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;

 private:
  // How far the taps may reach from the output pixel.
  int reach() const;

  float scale_;
  NodeRef clamp_;  // the clamp read through, or null
};

// A mask blend over nothing with a gradient mask (see BlendWithMaskNode), screened or laid source-over onto a
// background: the masked source's pixels are worked out as the blend reads them instead of being written out.
class MaskedSourceBlendNode final : public Node {
 public:
  MaskedSourceBlendNode(std::shared_ptr<const BlendWithMaskNode> masked, NodeRef background, BlendNode::Mode mode);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;

 private:
  std::shared_ptr<const BlendWithMaskNode> masked_;
  bool over_;
};

}  // namespace vidlark::gfx::detail
