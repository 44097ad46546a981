#pragma once

#include <QImage>

#include <functional>
#include <string>

#include "effects/KeptAssetMaker.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// A drawn layer whose picture changes only now and then (a readout, a battery, a caption whose clock ticks once a
// second), kept under `kind` (what it is: a readout of one size) and `key` (everything else it is drawn from) and
// drawn again only when they change. What is kept is the layer's drawn part alone (the box around its pixels that
// are not clear), as working-space pixels: a frame neither draws nor decodes it, and the rest of the frame-sized
// layer costs nothing. `draw` returns the layer as LayerCanvas::finish() does (placed with its lower-left corner at
// (0, 0)); a null picture is the empty image. The last few layers are kept; safe from any thread.
//
// A layer not kept yet is drawn through `maker` (at once without one; `draw` must then own what it reads). While
// the maker has it in hand, the newest kept layer of the same kind stands in for it; with none, the frame waits
// for it (the result is the empty image).
gfx::Image keptLayer(const std::string& kind, const std::string& key, std::function<QImage()> draw,
                     KeptAssetMaker* maker = nullptr);

// The same for a layer that is already an image, placed where it belongs: its pixels over the box of whole pixels
// that its extent covers are kept.
gfx::Image keptLayerImage(const std::string& kind, const std::string& key, std::function<gfx::Image()> make,
                          KeptAssetMaker* maker = nullptr);

}  // namespace vidlark::effects
