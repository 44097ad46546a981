#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <chrono>
#include <memory>
#include <optional>

#include "mainwindow/LivePreviewInputs.h"
#include "mainwindow/PreviewBarPainter.h"
#include "mainwindow/PreviewEffectImitation.h"
#include "mainwindow/PreviewLayout.h"

namespace vidlark::mainwindow {

// Draws the live preview from its inputs: the picture through the effect imitation, the floating image (plain or
// in Fancy Mode), the bar block through the bar view and the camera box over a selected video, all clipped to the
// preview's rounded rectangle. The corner buttons and the outline are the widget's.
//
// What does not change from one repaint to the next is kept: the picture scaled to fill the preview, the floating
// image's styled and tilted layer, the camera box's picture, each per input and size. GUI thread only.
class LivePreviewPainter {
 public:
  LivePreviewPainter(std::unique_ptr<PreviewEffectImitation> effects, std::unique_ptr<PreviewBarPainter> bar);

  // Paints into the rectangle (0, 0) to `size` of the painter's current coordinates; `devicePixelRatio` is the
  // target's, so layers are made at its resolution. `t` is seconds since 1 January 2001 00:00 UTC.
  void paint(QPainter& painter, const LivePreviewInputs& inputs, const QSizeF& size, double devicePixelRatio, double t);

  // How soon the preview changes by itself: the shortest interval of what animates in it, nothing when all is
  // still.
  std::optional<std::chrono::milliseconds> repaintInterval(const LivePreviewInputs& inputs, const QSizeF& size) const;

  // The picture where the camera would be: the poster when it has two sides above zero, else the mock picture.
  static const QImage& pictureSource(const LivePreviewInputs& inputs);

  // `source` scaled to fill `pixels` (aspect kept, centred, cropped), kept while source and size stay the same.
  const QImage& basePicture(const QImage& source, const QSize& pixels, double devicePixelRatio);

  // The floating image styled (border, shadow, Fancy Mode) and tilted, placed at `origin` in preview coordinates.
  struct Layer {
    QImage image;
    QPointF origin;
  };
  const Layer& floatingImageLayer(const LivePreviewInputs& inputs, const FloatingImageLayout& layout,
                                  double devicePixelRatio);

 private:
  struct LayerKey {
    qint64 image = 0;
    QRectF box;
    QRectF imageRect;
    bool fancy = false;
    bool border = false;
    QString colorHex;
    double tilt = 0;
    double devicePixelRatio = 1;
    friend bool operator==(const LayerKey&, const LayerKey&) = default;
  };

  void paintBarBlock(QPainter& painter, const LivePreviewInputs& inputs, const PreviewLayout& layout, double t);
  void paintCameraBox(QPainter& painter, const QRectF& box, double devicePixelRatio);

  std::unique_ptr<PreviewEffectImitation> effects_;
  std::unique_ptr<PreviewBarPainter> bar_;

  qint64 baseSource_ = 0;
  QSize baseSize_;
  QImage base_;
  std::optional<LayerKey> layerKey_;
  Layer layer_;
  QSize cameraSize_;
  QImage camera_;
};

}  // namespace vidlark::mainwindow
