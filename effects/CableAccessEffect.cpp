/*
 * Builds the "Local Cable" look in one fixed order: a slightly enlarged, recentred and graded
 * picture gets a caption layer laid over it, then the two are blurred together before grain and
 * scan bands go on sharp. The caption layer comes from drawCableAccessHUD, which takes its
 * geometry from cableAccessCaptionLayout; keptLayer receives that drawing as a lambda under a key
 * of clock text and dot state. makeCableAccessHUD draws the same layer on its own, and the
 * descriptor plugs applyCableAccess into the effect table, passing the frame time and frame.pieces
 * as the maker.
 */
#include "effects/CableAccessEffect.h"

#include <QColor>

#include <cmath>
#include <cstdint>
#include <string>

#include "effects/EffectFormatters.h"
#include "effects/EffectTime.h"
#include "effects/GrainStep.h"
#include "effects/KeptLayer.h"
#include "effects/ScanBands.h"
#include "platform/gfx/Filters.h"
#include "platform/text/LayerCanvas.h"
#include "platform/text/TextLine.h"

namespace vidlark::effects {

namespace {

const QColor kCaptionYellow = QColor::fromRgbF(1.0f, 0.86f, 0.0f, 1.0f);

}  // namespace

gfx::Image applyCableAccess(const gfx::Image& picture, double time, KeptAssetMaker* maker) {
  const gfx::Rect extent = picture.extent();
  // A null extent has no size to build layers from, so the input goes back untouched.
  if (extent.isNull()) {
    return picture;
  }
  const double width = extent.width, height = extent.height;

  // Enlarged about the centre of the extent.
  const gfx::Image scaled = picture.transformed(gfx::Affine::scale(1.06, 1.06));
  // Scaling is not about the centre, so the copy is moved by the difference of midpoints: for a
  // 100x50 extent at the origin the scaled mid is (53, 26.5), giving a move of (-3, -1.5).
  const gfx::Rect se = scaled.extent();
  const gfx::Image centred =
      scaled.transformed(gfx::Affine::translation(extent.midX() - se.midX(), extent.midY() - se.midY()));
  gfx::Image image = gfx::filters::vignette(
      gfx::filters::colorControls(centred, {.saturation = 0.6, .brightness = 0.05, .contrast = 0.75}),
      {.intensity = 1.1, .radius = 1.6});
  // The caption is softened together with the picture; grain and bands stay sharp.
  // The caption changes once a second (its clock and the blinking dot): drawn then and kept in between.
  const QString clock = cableAccessTimeFormatter().stringFromDate(time);
  // The kind carries the frame size, so layers kept for one frame size are never handed out for
  // another.
  const std::string kind = "cableAccess " + std::to_string(width) + "x" + std::to_string(height);
  // Both parts of the key change only when the whole second changes.
  const std::string key = clock.toStdString() + (cableAccessDotVisible(time) ? " dot" : "");
  image = keptLayer(
              kind, key, [width, height, time, clock] { return drawCableAccessHUD(width, height, time, clock); }, maker)
              .compositedOver(image);
  // Cropping to the extent here means grain and bands are laid over the frame's area alone.
  image = image.gaussianBlurred(0.9).cropped(extent);
  image = applyGrain(image, extent, 0.11, maker);
  image = layScanBands(image, width, height, time);
  return image.cropped(extent);
}

// The dot's state flips at each whole second of t.
bool cableAccessDotVisible(double time) {
  return wholePartIsEven(time);
}

CableAccessCaptionLayout cableAccessCaptionLayout(double width, double height, double time, const QString& clockText) {
  CableAccessCaptionLayout out;
  const double layerHeight = text::LayerCanvas::layerSize(width, height).height();
  // The layer is y up, so rows are placed downward from top; for a 1080-row layer 1920 wide, fs =
  // 66.96, step = 87.05 and m = 24, giving baselines at 969 and 881.9.
  const double fs = 0.062 * height;
  const double step = 1.3 * fs;
  const double m = 0.0125 * width;
  const double top = layerHeight - m;
  out.fontSize = fs;
  out.strokeWidth = 0.09 * fs;
  out.stationText = QStringLiteral("CH 3 \u2022 LOCAL ACCESS");
  out.stationBaseline = QPointF(m, top - step);
  if (cableAccessDotVisible(time)) {
    // The dot sits on the live row, its bottom 0.18 fs above that row's baseline and 0.4 fs wide,
    // inside the 0.75 fs indent of the live text.
    out.dot = QRectF(m, top - 2 * step + 0.18 * fs, 0.4 * fs, 0.4 * fs);
  }
  out.liveText = QStringLiteral("LIVE ") + clockText;
  // The indent stays when the dot is hidden, so the live text does not jump each second.
  out.liveBaseline = QPointF(m + 0.75 * fs, top - 2 * step);
  return out;
}

QImage drawCableAccessHUD(double width, double height, double time, const QString& clockText) {
  const QSize size = text::LayerCanvas::layerSize(width, height);
  text::LayerCanvas canvas(size.width(), size.height());
  if (!canvas.isValid()) {
    return QImage();
  }
  const CableAccessCaptionLayout caption = cableAccessCaptionLayout(width, height, time, clockText);
  const text::Font font = text::Font::named("Impact", caption.fontSize);
  text::TextStyle style;
  style.fill = kCaptionYellow;
  style.stroke = text::Stroke{caption.strokeWidth, Qt::black};
  canvas.drawLine(text::TextLine(font, caption.stationText), caption.stationBaseline, style);
  if (caption.dot) {
    // The dot is painted straight on the canvas, filled and without the text's black outline.
    QPainter& painter = canvas.painter();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCaptionYellow);
    painter.drawEllipse(*caption.dot);
  }
  canvas.drawLine(text::TextLine(font, caption.liveText), caption.liveBaseline, style);
  return canvas.finish();
}

}  // namespace vidlark::effects

namespace vidlark::effects {

gfx::Image makeCableAccessHUD(double width, double height, double time) {
  const QImage layer = drawCableAccessHUD(width, height, time, cableAccessTimeFormatter().stringFromDate(time));
  // A null layer becomes an empty image rather than a conversion of nothing.
  return layer.isNull() ? gfx::Image() : gfx::Image::fromQImage(layer);
}

constexpr EffectDescriptor kCableAccessDescriptor{
    .effect = VideoEffect::cableAccess,
    .rawValue = "cableAccess",
    .displayName = "Local Cable",
    .symbolName = "antenna.radiowaves.left.and.right",
    .blocksTopLeftCorner = true,
    .render = [](const gfx::Image& picture,
                 const EffectFrame& frame) { return applyCableAccess(picture, frame.time, frame.pieces); },
};

}  // namespace vidlark::effects
