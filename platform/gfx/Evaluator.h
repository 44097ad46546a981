#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/gfx/Node.h"

namespace vidlark::gfx::detail {

class Bgra8SourceNode;

// Evaluates an image graph over one pixel rectangle, computing each node only over the pixels that the rectangle
// and the nodes after it need (their regions of interest), intersected with the node's own domain. Nodes shared by
// several consumers are computed once over the union of what they need; tiles are released as soon as their last
// consumer has run; chains of point stages are fused into one pass.
class Evaluator {
 public:
  explicit Evaluator(EvalContext& ctx) : ctx_(ctx) {}

  // The pixels of root over bounds (the tile may be smaller where the picture is transparent).
  Tile evaluate(const NodeRef& root, const PixelRect& bounds);

  // As evaluate(), but a trailing chain of point stages is run row by row straight into rowSink(y, pixels, x0, n)
  // (called for every row of bounds that has pixels, possibly from several threads, each row once), so the last
  // full-size tile is never written.
  // When the node under that chain finishes its rows, the chain and the sink run inside it, row by row.
  using RowSink = detail::RowSink;
  void evaluateInto(const NodeRef& root, const PixelRect& bounds, const RowSink& rowSink);

 private:
  struct Entry {
    PixelRect region;
    int consumers = 0;
    int remaining = 0;
    bool fused = false;
    // For a node that finishes its rows: the stages of the chain it feeds, run inside its evaluation; for the top
    // of that chain: whether its stages already ran so.
    std::vector<const Node*> rowStages;
    bool ranInProducer = false;
    // For a node that finishes its rows: the node that combines them with `combinerOther` inside its evaluation;
    // for that node: whether it ran so.
    const Node* combiner = nullptr;
    const Node* combinerOther = nullptr;
    bool combinedInProducer = false;
    // For a node combined so: the stages of the chain it alone feeds, run right after the combination there (the
    // chain's top then only takes the node's tile), and the node it ran inside.
    std::vector<const Node*> afterStages;
    const Node* combinedInto = nullptr;
    // For the node under the root's chain, or the one that a node combined inside its evaluation is: the render's
    // sink, which its finished rows go to (and, on the combined node, what its rows are handed to when the one it
    // ran inside left some of them out).
    const RowSink* rowSink = nullptr;
    // For a node that makes its input's rows itself: the 8-bit picture and the chain over it that make them, and
    // whether the node combined into its rows reads them too. For that input and the picture: that they are made
    // so, and not worked out.
    const Bgra8SourceNode* madeFrom = nullptr;
    std::vector<const Node*> madeStages;
    bool combinerReadsMade = false;
    bool made = false;
    std::size_t position = 0;  // in order_
    Tile tile;
  };
  // rootChainInSink: the root's chain of point stages is run by evaluateInto() itself.
  void plan(const NodeRef& root, const PixelRect& bounds, bool rootChainInSink);
  // Evaluates every node but those fused into the root's chain when `stopBeforeRootChain`, and but `skip`.
  void run(bool stopBeforeRootChain, const Node* skip = nullptr);
  // The stages of the chain that ends at top (first applied first) and the node below it.
  std::vector<const Node*> chainOf(const Node* top, const Node** base) const;
  // Those of them that change pixels (not the crops).
  std::vector<const Node*> workingStagesOf(const Node* top, const Node** base) const;
  Tile takeInput(const Node* input);
  // The result of a node whose combination ran inside its finished input's producer (tiles: its inputs).
  Tile combinedResult(const Node& node, const PixelRect& region, std::vector<Tile>& tiles);

  EvalContext& ctx_;
  std::vector<const Node*> order_;  // children before parents
  std::vector<NodeRef> keep_;
  std::unordered_map<const Node*, Entry> entries_;
  const Node* root_ = nullptr;
};

}  // namespace vidlark::gfx::detail
