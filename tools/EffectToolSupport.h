#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

namespace vidlark::tools {

// The frame window 0, 0, width, height of `image`, rendered as the compositor renders frames (BGRA8, sRGB,
// premultiplied, top row first) into a QImage.
inline QImage renderFrame(gfx::Context& context, const gfx::Image& image, int width = 1280, int height = 720) {
  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  context.render(image, {0, 0, static_cast<double>(width), static_cast<double>(height)}, out.bits(),
                 out.bytesPerLine());
  return out;
}

}  // namespace vidlark::tools
