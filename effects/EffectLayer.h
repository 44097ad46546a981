#pragma once

#include <QImage>

#include "platform/gfx/Image.h"
#include "platform/text/LayerCanvas.h"

namespace vidlark::effects {

// A drawn layer handed to the image engine with its lower-left corner at `origin`; the empty image when the
// bitmap could not be made (laid over a picture it changes nothing).
inline gfx::Image finishLayer(text::LayerCanvas& canvas, gfx::Point origin = {}) {
  if (!canvas.isValid()) {
    return gfx::Image();
  }
  const QImage layer = canvas.finish();
  return layer.isNull() ? gfx::Image() : gfx::Image::fromQImage(layer, origin);
}

}  // namespace vidlark::effects
