#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/BufferPool.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/PixelRect.h"
#include "platform/gfx/Tile.h"
#include "platform/gfx/WorkerPool.h"

// The engine's inside: images are immutable graphs of nodes, evaluated by the Context over the pixels a render
// needs. Nothing here is part of the interface that effects use; it is exposed for the engine's own files and tests.
namespace vidlark::gfx::detail {

class Node;
struct PlanarRun;
using NodeRef = std::shared_ptr<const Node>;
// Writes pixels x0 ... x0 + n - 1 of row y of a picture into dst.
using RowMaker = std::function<void(int y, int x0, int n, float* dst)>;
// Writes the pixels of a run (its columns of its row) into its planes, premultiplied.
using PlanarRowMaker = std::function<void(const PlanarRun& run)>;
// Gives planes that already hold n premultiplied pixels of row y from column x, to be read and not changed.
using PlanarRowView = std::function<PlanarRun(int x, int y, int n)>;
// Takes finished rows of a render: n pixels of row y from column x0 (see Evaluator::evaluateInto()). `planes`, where
// set, may take a finished row instead as runs of premultiplied planes, in order from its left (rowX0, rowN: the
// whole row's columns): a chain of point stages that ends in planes hands them on without putting the pixels
// together first. Each row goes to one of the two.
struct RowSink {
  std::function<void(int y, const float* pixels, int x0, int n)> pixels;
  std::function<void(const PlanarRun& run, int rowX0, int rowN)> planes = nullptr;
  void operator()(int y, const float* row, int x0, int n) const { pixels(y, row, x0, n); }
};

// What a node's evaluation may use: the worker pool, the buffer pool, and the count of evaluated pixels.
class EvalContext {
 public:
  EvalContext(WorkerPool& pool, BufferPool& buffers) : pool_(pool), buffers_(buffers) {}

  // A tile of `rect` with undefined contents (cleared: all transparent).
  Tile allocate(const PixelRect& rect);
  Tile allocateCleared(const PixelRect& rect);
  // A new tile of `rect` holding src's pixels (transparent where src has none).
  Tile copyOf(const Tile& src, const PixelRect& rect);

  // Runs body(y0, y1) over row bands of [rect.y0, rect.y1).
  void parallelRows(const PixelRect& rect, const std::function<void(int y0, int y1)>& body, int minBand = 8);

  // Every node that produces pixels adds its region here (the crop-before-work seam).
  void countPixels(std::int64_t n) { evaluatedPixels_ += n; }
  std::int64_t evaluatedPixels() const { return evaluatedPixels_; }

  WorkerPool& pool() { return pool_; }
  BufferPool& buffers() { return buffers_; }

  // The point stages that the node being evaluated is to run over each row it writes (see Node::finishesRows()),
  // set by the evaluator around that node's evaluate(); none otherwise. After them, a node that combines the rows
  // with another input's pixels (see Node::combinedInput()) may run too, reading `other`.
  void setRowStages(const std::vector<const Node*>* stages) { rowStages_ = stages; }
  // `after`: the point stages of the chain that follows the combining node, run on each row once it is combined.
  void setRowCombine(const Node* combiner, const Tile* other, const std::vector<const Node*>* after = nullptr) {
    combiner_ = combiner;
    combinerOther_ = other;
    combinedStages_ = after != nullptr && !after->empty() ? after : nullptr;
  }
  // Where the node being evaluated is the last before the end of the render, its finished rows go on to the
  // render's row sink (after the stages), instead of being written out as a tile and read back.
  void setRowSink(const RowSink* sink) { sink_ = sink; }
  bool finishingRows() const { return rowStages_ != nullptr || combiner_ != nullptr || sink_ != nullptr; }
  // Whether the finished rows go on to the sink and nothing reads the node's tile afterwards. The node may then
  // write each row into a buffer of its own that stays in the cache (see RowTarget) instead of into the tile, which
  // it still returns, covering what it finished, with undefined contents.
  bool rowsOnlySunk() const { return sink_ != nullptr; }
  // Runs those stages (and the combination) in place over n pixels of row y from column x, then hands the row to
  // the sink (nothing when there are none).
  void finishRow(float* row, int x, int y, int n) const;

  // For a node that makes its input's rows itself (see Node::makesInputRows()), set by the evaluator around its
  // evaluate() where it does: how a row of input 0 is made (its tile then has the picture's rect and no pixels).
  // When the node combined into the rows also reads that input (combinerReadsInputRows()), the node hands it the
  // made row with finishRowWith().
  // `planes`, where the rows can be made as planes too (a chain of planar stages): how.
  void setInputRows(const RowMaker* maker, bool combinerReads, const PlanarRowMaker* planes = nullptr) {
    inputRows_ = maker;
    combinerReadsInputRows_ = combinerReads;
    inputPlanes_ = planes;
  }
  const RowMaker* inputRows() const { return inputRows_; }
  const PlanarRowMaker* inputPlanes() const { return inputPlanes_; }
  bool combinerReadsInputRows() const { return combinerReadsInputRows_; }
  // finishRow() with `other` (row y of the made input) read by the combination instead of the other tile.
  void finishRowWith(const Tile& other, float* row, int x, int y, int n) const;
  // Whether what finishRow() runs works on planes throughout (its stages, and the combination if any, which reads
  // the made input's rows): a node that has its row as planes may then hand them to finishPlanesFrom(), and the row
  // is only put together at the end.
  bool finishesInPlanes() const;
  // As finishRowWith(), the row's pixels written by `source` into planes, a run at a time, and the combination's
  // other pixels (the made input's) read where `other` has them. row need not hold the pixels; it holds the finished
  // ones afterwards unless the sink took them as planes.
  void finishPlanesFrom(const PlanarRowMaker& source, const PlanarRowView& other, float* row, int x, int y,
                        int n) const;

 private:
  void finish(const Tile* other, float* row, int x, int y, int n) const;

  WorkerPool& pool_;
  BufferPool& buffers_;
  std::int64_t evaluatedPixels_ = 0;
  const std::vector<const Node*>* rowStages_ = nullptr;
  const Node* combiner_ = nullptr;
  const Tile* combinerOther_ = nullptr;
  const std::vector<const Node*>* combinedStages_ = nullptr;
  const RowSink* sink_ = nullptr;
  const RowMaker* inputRows_ = nullptr;
  const PlanarRowMaker* inputPlanes_ = nullptr;
  bool combinerReadsInputRows_ = false;
};

// Where a node writes row y of its result `out` before finishing it: into the tile, or where only the sink reads
// the rows, into one buffer that each band of rows reuses. One per band.
class RowTarget {
 public:
  RowTarget(const EvalContext& ctx, const Tile& out)
      : out_(out), line_(ctx.rowsOnlySunk() ? static_cast<std::size_t>(out.rect.width()) * 4 : 0) {}
  float* row(int y) { return line_.empty() ? out_.row(y) : line_.data(); }

 private:
  const Tile& out_;
  std::vector<float> line_;
};

class Node {
 public:
  Node(Rect extent, std::vector<NodeRef> inputs);
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const Rect& extent() const { return extent_; }
  // The pixels that may be other than transparent.
  const PixelRect& domain() const { return domain_; }
  const std::vector<NodeRef>& inputs() const { return inputs_; }

  // The pixels of input `index` needed to produce `region` of this node (region lies inside domain()).
  virtual PixelRect inputRegion(std::size_t index, const PixelRect& region) const;
  // Produces the node's pixels over `region`. inputs[i] holds input i over at least
  // inputRegion(i, region) ∩ its domain (reads outside a tile are transparent); a node may change a tile in place
  // only when it is unique. The result may cover less than region where the node is transparent.
  virtual Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const = 0;

  // A point stage maps each pixel of its one input to the pixel at the same place; chains of them are run in one
  // pass over the rows (see Evaluator). `applyRow` works in place on n pixels of row y starting at column x.
  virtual bool isPointStage() const { return false; }
  // A point stage that leaves every pixel as it is (a crop only narrows the domain).
  virtual bool isIdentityStage() const { return false; }
  // Whether the node's three colour channels are equal in every pixel (a grey picture) wherever its input is
  // finite: a filter over it may then work one channel out and copy it to the others.
  virtual bool equalColorChannels() const { return false; }
  virtual void applyRow(float* pixels, int x, int y, int n) const;

  // Point stages may also work on a run split into planes (one array per channel), which vector loops handle far
  // better than interleaved pixels. planarForm() says which colour the planes must hold: straight (the stage's
  // formula needs unpremultiplied colour), premultiplied, or either (the stage is linear in the colour). A chain
  // then unpremultiplies once before its first straight stage and premultiplies once at its end, instead of once
  // per stage. applyPlanar() is told which form the planes hold.
  enum class PlanarForm { none, straight, premultiplied, either };
  virtual PlanarForm planarForm() const { return PlanarForm::none; }
  virtual void applyPlanar(const PlanarRun& run, bool straight) const;

  // A node that calls ctx.finishRow() on every row of the tile it returns, over the tile's width, once the row is
  // written: the chain of point stages that is its only consumer then runs while each row is still in the cache,
  // instead of as a pass of its own over the whole tile.
  virtual bool finishesRows() const { return false; }

  // A node that reads its input 0 a row at a time (each row at most a few times in a band) and can make those rows
  // itself from a maker (EvalContext::inputRows()) instead of reading a tile: the evaluator then has a colour chain
  // over an 8-bit picture made so where nothing else needs it, and that picture is never written out.
  virtual bool makesInputRows() const { return false; }

  // A node of two inputs whose pixel depends only on its inputs' pixels at the same place, and is the other
  // input's pixel wherever input `combinedInput()` has none. When that input is only this node's and comes from a
  // node that finishes its rows, the evaluator has combineRow() run on each of those rows as it is finished, in
  // place, and takes the finished tile as this node's result, instead of a pass of its own over both pictures.
  virtual std::optional<std::size_t> combinedInput() const { return std::nullopt; }
  // Combines n pixels of row y from column x of the finished input (in place) with `other`, the other input's
  // tile (transparent outside it).
  virtual void combineRow(float* row, const Tile& other, int x, int y, int n) const;
  // Whether combinePlanes() does what combineRow() does on a run as premultiplied planes (the same values): `run`
  // the finished input's, in place, `other` the other input's over the same columns.
  virtual bool combinesPlanes() const { return false; }
  virtual void combinePlanes(const PlanarRun& run, const PlanarRun& other) const;

 protected:
  void setDomain(const PixelRect& domain) { domain_ = domain; }

 private:
  Rect extent_;
  PixelRect domain_;
  std::vector<NodeRef> inputs_;
};

// n pixels of row y from column x, as planes. In straight form a pixel whose alpha is not above 0 has colour 0.
struct PlanarRun {
  float* __restrict r;
  float* __restrict g;
  float* __restrict b;
  float* __restrict a;
  int x;
  int y;
  int n;
};

// A point stage over one input; evaluate() runs it alone (the evaluator normally fuses it into a chain).
class PointNode : public Node {
 public:
  PointNode(Rect extent, NodeRef input) : Node(extent, {std::move(input)}) {}
  bool isPointStage() const override { return true; }
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
};

// Runs the stages (first = applied first) over `region` of `source`, into a new tile or in place when source is
// unique and covers region exactly.
Tile runPointStages(EvalContext& ctx, const std::vector<const Node*>& stages, Tile source, const PixelRect& region);

// Runs the stages over n pixels of row y from column x: reads src, writes dst (which may be src). With a sink whose
// planes are set, a chain that ends in planes hands them to it and leaves dst as it is: true then.
bool applyPointStages(const std::vector<const Node*>& stages, const float* src, float* dst, int x, int y, int n,
                      const RowSink* sink = nullptr);

// Whether every stage works on planes; then applyPlanarStages() runs them on a run in place (premultiplied before
// and after), as applyPointStages() would on the pixels.
bool allPlanar(const std::vector<const Node*>& stages);
void applyPlanarStages(const std::vector<const Node*>& stages, const PlanarRun& run);

// n interleaved pixels into four planes (the same values, only moved), and back.
void splitIntoPlanes(const float* p, float* r, float* g, float* b, float* a, int n);
void mergePlanes(const float* r, const float* g, const float* b, const float* a, float* p, int n);

// Row helpers for filters that work on straight colour: unpremultiply, change, premultiply.
inline void unpremultiply(float* p, float& r, float& g, float& b, float& a) {
  a = p[3];
  if (a > 0) {
    const float inv = 1.0f / a;
    r = p[0] * inv;
    g = p[1] * inv;
    b = p[2] * inv;
  } else {
    r = g = b = 0;
  }
}
inline void premultiply(float* p, float r, float g, float b, float a) {
  p[0] = r * a;
  p[1] = g * a;
  p[2] = b * a;
  p[3] = a;
}

}  // namespace vidlark::gfx::detail
