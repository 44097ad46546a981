#include "platform/gfx/Evaluator.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/gfx/CompositeNodes.h"
#include "platform/gfx/SourceNodes.h"

namespace vidlark::gfx::detail {

void Evaluator::plan(const NodeRef& root, const PixelRect& bounds, bool rootChainInSink) {
  order_.clear();
  entries_.clear();
  keep_.clear();
  root_ = root.get();
  // Post-order walk without recursion (graphs of effects run a hundred nodes deep).
  struct Frame {
    const Node* node;
    std::size_t next;
  };
  std::vector<Frame> stack{{root.get(), 0}};
  entries_[root.get()];
  while (!stack.empty()) {
    Frame& f = stack.back();
    const auto& inputs = f.node->inputs();
    if (f.next < inputs.size()) {
      const Node* child = inputs[f.next++].get();
      auto [it, inserted] = entries_.try_emplace(child);
      ++it->second.consumers;
      if (inserted)
        stack.push_back({child, 0});
    } else {
      entries_[f.node].position = order_.size();
      order_.push_back(f.node);
      stack.pop_back();
    }
  }
  // Regions, parents before children (reverse post-order is a topological order).
  entries_[root_].region = bounds.intersected(root_->domain());
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    const Node* node = *it;
    const PixelRect region = entries_[node].region;
    if (region.isEmpty())
      continue;
    const auto& inputs = node->inputs();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const PixelRect need = node->inputRegion(i, region).intersected(inputs[i]->domain());
      Entry& e = entries_[inputs[i].get()];
      e.region = e.region.united(need);
    }
  }
  for (auto& [node, e] : entries_)
    e.remaining = e.consumers;
  // A point stage whose only consumer is a point stage runs inside that consumer's pass.
  for (const Node* node : order_) {
    if (!node->isPointStage())
      continue;
    const Node* input = node->inputs()[0].get();
    Entry& e = entries_[input];
    if (input->isPointStage() && e.consumers == 1)
      e.fused = true;
  }
  // One walk in evaluation order, so that each node's inputs are settled before it is:
  // - A chain whose base finishes its rows and feeds nothing else runs inside the base's evaluation, unless the base
  //   itself runs inside its own input's (below): then the chain is a pass of its own.
  // - A node that combines an input of its own with another picture runs inside that input's evaluation, when the
  //   input (or the chain it tops) comes from a node that finishes its rows and feeds nothing else, covers the whole
  //   region, and the other picture is worked out before it. Such a node never runs an evaluation of its own, so
  //   nothing else is combined into it; a chain that it alone feeds runs there after the combination.
  for (const Node* node : order_) {
    if (node->isPointStage()) {
      if (entries_[node].fused || (rootChainInSink && node == root_))
        continue;
      const Node* base = nullptr;
      std::vector<const Node*> stages = workingStagesOf(node, &base);
      Entry& producer = entries_[base];
      if (stages.empty() || base->isPointStage() || producer.consumers != 1)
        continue;
      if (producer.combinedInProducer) {
        // The base runs inside its own input's evaluation: the chain runs there too, after the combination.
        producer.afterStages = std::move(stages);
        entries_[node].ranInProducer = true;
        continue;
      }
      if (!base->finishesRows())
        continue;
      producer.rowStages = std::move(stages);
      entries_[node].ranInProducer = true;
      continue;
    }
    const auto which = node->combinedInput();
    if (!which || node->inputs().size() != 2)
      continue;
    const Node* finished = node->inputs()[*which].get();
    const Node* other = node->inputs()[1 - *which].get();
    Entry& e = entries_[node];
    Entry& f = entries_[finished];
    if (finished == other || e.region.isEmpty() || f.consumers != 1 || f.fused || f.region != e.region)
      continue;
    const Node* producer = finished;
    if (finished->isPointStage()) {
      if (!f.ranInProducer)
        continue;
      chainOf(finished, &producer);
    }
    Entry& p = entries_[producer];
    if (producer->isPointStage() || !producer->finishesRows() || p.consumers != 1 || p.combiner != nullptr ||
        p.combinedInProducer || p.region != e.region || entries_[other].position > p.position)
      continue;
    p.combiner = node;
    p.combinerOther = other;
    e.combinedInProducer = true;
    e.combinedInto = producer;
  }
  // A node that makes its input's rows itself has a colour chain over an 8-bit picture (or the picture alone) made
  // so where nothing else reads the chain's result but the node combined into its rows, which then reads the made
  // rows: the decoded picture is never written out.
  for (const Node* node : order_) {
    if (!node->makesInputRows())
      continue;
    Entry& e = entries_[node];
    const Node* input = node->inputs()[0].get();
    Entry& in = entries_[input];
    const bool combinerReads = e.combiner != nullptr && e.combinerOther == input;
    if (e.region.isEmpty() || in.region.isEmpty() || in.fused || in.consumers != (combinerReads ? 2 : 1))
      continue;
    const Node* base = input;
    std::vector<const Node*> stages;
    if (input->isPointStage()) {
      stages = workingStagesOf(input, &base);
      if (entries_[base].consumers != 1)
        continue;
    }
    const auto* picture = dynamic_cast<const Bgra8SourceNode*>(base);
    if (picture == nullptr)
      continue;
    e.madeFrom = picture;
    e.madeStages = std::move(stages);
    e.combinerReadsMade = combinerReads;
    in.made = true;
    entries_[base].made = true;
  }
}

std::vector<const Node*> Evaluator::chainOf(const Node* top, const Node** base) const {
  std::vector<const Node*> stages;
  const Node* n = top;
  for (;;) {
    stages.push_back(n);
    const Node* input = n->inputs()[0].get();
    if (!entries_.at(input).fused) {
      *base = input;
      break;
    }
    n = input;
  }
  std::reverse(stages.begin(), stages.end());
  return stages;
}

std::vector<const Node*> Evaluator::workingStagesOf(const Node* top, const Node** base) const {
  std::vector<const Node*> stages;
  for (const Node* s : chainOf(top, base)) {
    if (!s->isIdentityStage())
      stages.push_back(s);
  }
  return stages;
}

Tile Evaluator::takeInput(const Node* input) {
  Entry& e = entries_.at(input);
  if (--e.remaining == 0)
    return std::move(e.tile);
  return e.tile;
}

void Evaluator::run(bool stopBeforeRootChain, const Node* skip) {
  for (const Node* node : order_) {
    Entry& entry = entries_[node];
    if (entry.fused || entry.made || node == skip)
      continue;
    if (stopBeforeRootChain && node == root_ && node->isPointStage())
      break;
    const auto& inputs = node->inputs();
    if (node->isPointStage()) {
      const Node* base = nullptr;
      const auto stages = chainOf(node, &base);
      Tile source = takeInput(base);
      if (entry.region.isEmpty())
        continue;
      if (entry.ranInProducer)
        entry.tile = source.view(entry.region);
      else
        entry.tile = runPointStages(ctx_, stages, std::move(source), entry.region);
      continue;
    }
    std::vector<Tile> tiles;
    tiles.reserve(inputs.size());
    for (const auto& input : inputs)
      tiles.push_back(takeInput(input.get()));
    if (entry.region.isEmpty())
      continue;
    std::optional<RowMaker> maker;
    std::optional<PlanarRowMaker> planes;
    if (entry.madeFrom != nullptr) {
      // The made input's rect, without pixels.
      tiles[0] = Tile{};
      tiles[0].rect = entries_.at(inputs[0].get()).region;
      maker = [picture = entry.madeFrom, stages = &entry.madeStages](int y, int x0, int n, float* dst) {
        picture->decodeRow(y, x0, n, dst);
        if (!stages->empty())
          applyPointStages(*stages, dst, dst, x0, y, n);
      };
      if (allPlanar(entry.madeStages)) {
        planes = [picture = entry.madeFrom, stages = &entry.madeStages](const PlanarRun& run) {
          picture->decodePlanes(run);
          applyPlanarStages(*stages, run);
        };
      }
    }
    if (entry.combinedInProducer) {
      entry.tile = combinedResult(*node, entry.region, tiles);
      continue;
    }
    ctx_.setInputRows(maker ? &*maker : nullptr, entry.combinerReadsMade, planes ? &*planes : nullptr);
    if (entry.rowStages.empty() && entry.combiner == nullptr && entry.rowSink == nullptr) {
      entry.tile = node->evaluate(ctx_, entry.region, tiles);
      ctx_.setInputRows(nullptr, false);
      continue;
    }
    ctx_.setRowStages(entry.rowStages.empty() ? nullptr : &entry.rowStages);
    if (entry.combiner != nullptr)
      ctx_.setRowCombine(entry.combiner, &entries_.at(entry.combinerOther).tile,
                         &entries_.at(entry.combiner).afterStages);
    ctx_.setRowSink(entry.rowSink);
    entry.tile = node->evaluate(ctx_, entry.region, tiles);
    ctx_.setRowStages(nullptr);
    ctx_.setRowCombine(nullptr, nullptr);
    ctx_.setRowSink(nullptr);
    ctx_.setInputRows(nullptr, false);
    // Counted as the chain's own pass would count them.
    if (!entry.tile.isEmpty() && (!entry.rowStages.empty() || entry.combiner != nullptr))
      ctx_.countPixels(entry.tile.rect.area());
  }
}

Tile Evaluator::combinedResult(const Node& node, const PixelRect& region, std::vector<Tile>& tiles) {
  const std::size_t which = *node.combinedInput();
  Tile& finished = tiles[which];
  const Tile& other = tiles[1 - which];
  const Entry& e = entries_.at(&node);
  // Counted as the node's own pass, and the chain after it, would count them.
  ctx_.countPixels(region.area());
  if (!e.afterStages.empty())
    ctx_.countPixels(region.area());
  if (!finished.isEmpty() && finished.rect == region)
    return std::move(finished);
  // The producer left some of the region out (it had no pixels there): there the result is the other picture's,
  // with the chain after the node run over it. The rows that went to the sink go again, whole.
  Tile out = ctx_.copyOf(other, region);
  if (!e.afterStages.empty()) {
    ctx_.parallelRows(region, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y)
        applyPointStages(e.afterStages, out.row(y), out.row(y), region.x0, y, region.width());
    });
  }
  const PixelRect done = finished.isEmpty() ? PixelRect::none() : finished.rect.intersected(region);
  for (int y = done.y0; y < done.y1; ++y)
    std::memcpy(out.at(done.x0, y), finished.at(done.x0, y),
                sizeof(float) * 4 * static_cast<std::size_t>(done.width()));
  if (e.rowSink != nullptr) {
    for (int y = region.y0; y < region.y1; ++y)
      (*e.rowSink)(y, out.row(y), region.x0, region.width());
  }
  return out;
}

Tile Evaluator::evaluate(const NodeRef& root, const PixelRect& bounds) {
  plan(root, bounds, false);
  run(false);
  Tile result = std::move(entries_[root_].tile);
  entries_.clear();
  return result;
}

void Evaluator::evaluateInto(const NodeRef& root, const PixelRect& bounds, const RowSink& rowSink) {
  plan(root, bounds, true);
  const PixelRect region = entries_[root_].region;
  // The node under the root's chain of point stages.
  const Node* base = root_;
  std::vector<const Node*> stages;
  if (root_->isPointStage())
    stages = workingStagesOf(root_, &base);
  // Bands one above the other at the top are read band by band: the rows are never copied into one tile.
  const auto* bands = dynamic_cast<const RowBandsNode*>(base);
  if (bands != nullptr && entries_[base].consumers > 1)
    bands = nullptr;
  // A base that finishes its rows, feeds only the root's chain and runs an evaluation of its own hands each row to
  // the chain and the sink as it finishes it.
  // A base combined inside its input's producer has the chain run after the combination there, and the producer
  // hands the rows on.
  Entry& under = entries_[base];
  const bool feedsOnlyTheChain = bands == nullptr && !base->isPointStage() && !region.isEmpty() &&
                                 (base == root_ || under.consumers == 1) && under.region == region;
  if (feedsOnlyTheChain && base->finishesRows() && !under.combinedInProducer && under.combiner == nullptr &&
      under.rowStages.empty()) {
    under.rowStages = stages;
    under.rowSink = &rowSink;
    run(true);
    entries_.clear();
    return;
  }
  if (feedsOnlyTheChain && under.combinedInProducer && under.afterStages.empty()) {
    Entry& producer = entries_[under.combinedInto];
    if (producer.rowSink == nullptr && producer.region == region) {
      under.afterStages = stages;
      under.rowSink = &rowSink;
      producer.rowSink = &rowSink;
      run(true);
      entries_.clear();
      return;
    }
  }
  run(true, bands);
  std::vector<Tile> sources;
  if (bands != nullptr) {
    for (const auto& input : bands->inputs()) {
      sources.push_back(takeInput(input.get()));
      // Each band only in its own rows.
      const PixelRect own = bands->inputRegion(sources.size() - 1, region);
      sources.back() = sources.back().view(own);
    }
  } else if (root_->isPointStage()) {
    sources.push_back(takeInput(base));
  } else {
    sources.push_back(std::move(entries_[root_].tile));
  }
  entries_.clear();
  for (Tile& source : sources) {
    const PixelRect area = source.isEmpty() ? PixelRect::none() : source.rect.intersected(region);
    if (area.isEmpty())
      continue;
    if (!stages.empty())
      ctx_.countPixels(area.area());
    const bool inPlace = source.isUnique();
    ctx_.parallelRows(area, [&](int y0, int y1) {
      std::vector<float> scratch(inPlace || stages.empty() ? 0 : static_cast<std::size_t>(area.width()) * 4);
      for (int y = y0; y < y1; ++y) {
        float* row = source.at(area.x0, y);
        if (!stages.empty()) {
          float* dst = inPlace ? row : scratch.data();
          if (applyPointStages(stages, row, dst, area.x0, y, area.width(), &rowSink))
            continue;
          row = dst;
        }
        rowSink(y, row, area.x0, area.width());
      }
    });
  }
}

}  // namespace vidlark::gfx::detail
