#pragma once

#include <QImage>

namespace vidlark::mainwindow {

// The picture that stands for the live camera in the preview (an office scene of our own), 1280 x 720; drawn once
// per run. Null only when the resource cannot be drawn.
const QImage& mockZoomBackground();

}  // namespace vidlark::mainwindow
