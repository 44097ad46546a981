#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/gfx/Node.h"

namespace vidlark::gfx::detail {

class AffineNode;
class Bgra8SourceNode;

// Gaussian blur of the input (transparent outside its extent), extent grown by 3 sigma. Small sigmas are convolved
// at full resolution (kernel cut at 3 sigma, renormalised); larger ones, as Core Image does, on a copy reduced by
// a power of two with the sigma lessened by what the 2x2-box reduction and the bilinear enlargement already
// spread, so that the result is the same Gaussian within a few hundredths.
//
// A clamped input (the usual case: a blur of a clamped picture) is not copied out to the blur's reach: the blur
// reads the clamp's own input and repeats its edge pixels itself.
//
// An input that is itself an enlargement by at least the reduction factor (a generated pattern magnified, such as
// coarse noise) is smooth at the reduced grid's scale: it is sampled straight onto that grid at the cells' centres
// instead of being worked out at full resolution and averaged down. The two differ only where a cell straddles a
// crease of the enlargement's bilinear interpolation, by a fraction of the local slope.
//
// A blur worked out on a reduced grid may also be moved by `shift`: the enlargement then samples the grid at the
// moved places, which is the blurred picture moved and resampled again, up to the same kind of crease difference,
// without a second resampling pass over the whole picture.
class BlurNode final : public Node {
 public:
  // What the convolution reads beyond its source tile: transparent pixels, or the tile's edge pixels repeated.
  enum class Edges { transparent, repeat };

  // `shift` is honoured only where the reduction is above 1 (see shiftable()); it must be zero otherwise.
  BlurNode(NodeRef input, double sigma, Point shift = {});
  double sigma() const { return sigma_; }
  const Point& shift() const { return shift_; }
  // The input as given, before the blur looked past a clamp or onto a reduced grid.
  const NodeRef& source() const { return source_; }
  // Whether a move can be folded into the blur's enlargement.
  bool shiftable() const { return reduction_ > 1; }
  // The reduction factor (1, 2, 4 or 8) chosen for this sigma.
  int reduction() const { return reduction_; }
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;

  // Whether the blur reads past a clamp to the clamp's input (then inputs()[0] is that input).
  bool readsThroughClamp() const { return throughClamp_; }
  // Whether the input is sampled onto the reduced grid (then inputs()[0] is the enlargement made smaller by the
  // reduction factor, in reduced-grid coordinates).
  bool samplesReducedGrid() const { return sampled_; }
  // Whether the blur of an 8-bit picture decodes each row it reads itself (at full resolution or for the box
  // average), so that the picture is never written out in working-space pixels first (then its region is none).
  bool decodesRows() const { return rows_ != nullptr; }
  // Whether the blur of a turned or sheared resample (behind crops) resamples each row it reads itself, from the
  // resample's input (then inputs()[0] is that input), so that the resampled picture is never written out first.
  bool resamplesRows() const { return resampled_ != nullptr; }

  // Every row of the result is finished (ctx.finishRow()) as soon as it is written.
  bool finishesRows() const override { return true; }

  // Full-resolution separable convolution of src (beyond it: as `edges` says) with a symmetric kernel
  // weights[0] + weights[k] at distance k, producing `out`; each row finished once written when `finish` says so.
  // With a maker, src only gives the picture's pixels (its rect) and each row is made as it is read: maker(y, x0, n,
  // dst) writes pixels x0 ... x0 + n - 1 of row y (all inside src.rect).
  static Tile convolve(EvalContext& ctx, const Tile& src, const PixelRect& out, const std::vector<float>& weights,
                       Edges edges = Edges::transparent, bool finish = false, const RowMaker* maker = nullptr);
  static std::vector<float> gaussianWeights(double sigma);
  static int reductionFor(double sigma);

  // The two halves of a blur on a reduced grid (reduction() > 1), for a consumer that enlarges the rows it needs as
  // it reads them instead of reading them from the blur's tile: the blurred cells that `region` needs, worked out
  // from `input` (the tile of inputs()[0] over inputRegion(0, region); ignored where decodesRows()), and the
  // enlargement of those cells onto region's rows.
  struct Enlargement {
    PixelRect region, cells;
    double inverse = 1, shiftY = 0;
    std::vector<int> colIndex;
    std::vector<float> colWeight;
    // Row y of the region into dst (region.width() pixels); `mixed` holds cells.width() pixels.
    void row(const Tile& blurred, int y, float* mixed, float* dst) const;
  };
  Tile reducedBlur(EvalContext& ctx, const PixelRect& region, const Tile& input) const;
  Enlargement enlargement(const PixelRect& region) const;

 private:
  // The reduced grid cells that region needs (before the blur margin).
  PixelRect cellsFor(const PixelRect& region) const;
  // What the blur reads from `input` (the tile of inputs()[0]): that tile, or where the blur makes the picture's
  // rows itself, a tile of the picture's pixels without the pixels and how a row is made.
  struct Picture {
    const Tile* input = nullptr;
    Tile shape;
    std::optional<RowMaker> maker;
    const Tile& source() const { return maker ? shape : *input; }
    // Nothing to blur: no pixels, or rows to make that cannot be made (the resample's input is empty).
    bool nothing = true;
  };
  Picture picture(const Tile& input) const;

  NodeRef source_;
  double sigma_;
  Point shift_;
  bool throughClamp_;
  bool sampled_;
  int reduction_;
  double reducedSigma_;
  std::vector<float> weights_;
  const Bgra8SourceNode* rows_ = nullptr;  // inputs()[0] where it decodes the rows itself
  const AffineNode* resampled_ = nullptr;  // the resample (behind source_'s crops) whose rows it makes
};

}  // namespace vidlark::gfx::detail
