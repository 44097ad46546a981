#pragma once

#include <QImage>

#include <functional>
#include <string>

#include "platform/gfx/Image.h"

namespace vidlark::effects {

// A drawn layer whose picture changes only now and then (a readout, a battery, a caption whose clock ticks once a
// second), kept under a key that names everything it is drawn from and drawn again only when the key changes.
// What is kept is the layer's drawn part alone (the box around its pixels that are not clear), as working-space
// pixels: a frame neither draws nor decodes it, and the rest of the frame-sized layer costs nothing. `draw` returns
// the layer as LayerCanvas::finish() does (placed with its lower-left corner at (0, 0)); a null picture is the
// empty image. The last few layers are kept; safe from any thread.
gfx::Image keptLayer(const std::string& key, const std::function<QImage()>& draw);

}  // namespace vidlark::effects
