/*
 * Builds the VHS frame from a chain of picture steps: blur and saturation, a wave warp, split
 * channels, two tear bars and scan bands. Two overlays follow, a blinking PLAY readout and a
 * battery icon. Each overlay is drawn into a full-size layer and kept by keptLayer until its key
 * changes. The readout and the battery take their geometry from vhsReadoutLayout and
 * vhsBatteryLayout. The readout's text is first drawn as small makePixelText bitmaps, which are
 * then enlarged with nearest sampling.
 */
#include "effects/VHSEffect.h"

#include <QColor>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "effects/EffectKernels.h"
#include "effects/EffectTime.h"
#include "effects/KeptLayer.h"
#include "effects/ScanBands.h"
#include "effects/TearBarStep.h"
#include "platform/gfx/ChannelFringes.h"
#include "platform/gfx/Filters.h"
#include "platform/text/LayerCanvas.h"
#include "platform/text/TextLine.h"

namespace vidlark::effects {

namespace {

const text::Shadow kReadoutShadow{2, -2, 4, QColor::fromRgbF(0, 0, 0, 0.85f)};
const text::Shadow kSmallShadow{1.5, -1.5, 3, QColor::fromRgbF(0, 0, 0, 0.85f)};

// Copies a Qt rectangle into the text module's bounds type, field for field.
text::LineBounds boundsOf(const QRectF& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}

// Pads a rectangle by `by` on every side. The battery uses it to leave room around its outline for
// the shadow pass.
text::LineBounds grown(const QRectF& r, double by) {
  return {r.x() - by, r.y() - by, r.width() + 2 * by, r.height() + 2 * by};
}

}  // namespace

gfx::Image applyVHS(const gfx::Image& picture, double time, KeptAssetMaker* maker) {
  const gfx::Rect extent = picture.extent();
  const double width = extent.width, height = extent.height;

  gfx::Image image =
      gfx::filters::colorControls(picture.gaussianBlurred(0.6).cropped(extent), {.saturation = 1.4, .contrast = 1.05});
  image = applyVHSWave(image, time).cropped(extent);
  // The channels are offset 5 px each way and screened back together, and the crop trims the
  // widened result.
  image = splitChannels(image, 5).cropped(extent);
  // The two bars swing at different rates and shift in opposite directions, so they pass over each
  // other as time goes on.
  image = applyTearBar(image, kVHSFirstTearBar, width, height, time);
  image = applyTearBar(image, kVHSSecondTearBar, width, height, time);
  image = layScanBands(image, width, height, time);
  // The readout and the battery change only with the size and the lit cells: drawn once and kept.
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // The readout shows while floor(2t) is even: visible from 0 to 0.5 s, hidden from 0.5 to 1 s.
  if (vhsReadoutVisible(time)) {
    image = keptLayer(
                "vhsReadout " + size, "",
                [width, height] {
                  return drawVHSReadout(width, height, QString::fromUtf8("\u25B6 PLAY"), QStringLiteral("12:00"));
                },
                maker)
                .compositedOver(image);
  }
  // The key is the lit-cell count, so it changes only when a cell goes out.
  image = keptLayer(
              "vhsBattery " + size, std::to_string(vhsBatteryLitCells(time)),
              [width, height, time] { return drawBatteryIcon(width, height, time); }, maker)
              .compositedOver(image);
  return image.cropped(extent);
}

gfx::Image applyVHSWave(const gfx::Image& picture, double time) {
  const std::optional<gfx::WarpKernel>& kernel = vhsWaveKernel();
  if (!kernel) {
    return picture;
  }
  std::optional<gfx::Image> waved = applyWarpKernel(
      *kernel, picture, vhsWaveRegionOfInterest, {18, 0.05, reducedPhase(3.2, time), 8, 0.22, reducedPhase(9, time)});
  // Without the kernel, or when the warp yields nothing, the picture passes through unwarped.
  return waved ? *waved : picture;
}

gfx::Image splitChannels(const gfx::Image& picture, double offset) {
  return gfx::channelsSplitScreened(picture, offset, -offset, gfx::Rect::infinite());
}

bool vhsReadoutVisible(double time) {
  return wholePartIsEven(2 * time);
}

QImage makePixelText(const QString& text, double fontSize, double scale) {
  // The text is laid out at fontSize / scale and later drawn scale times larger. At a height of
  // 720, PLAY is laid out at 0.11 × 720 / 5 = 15.84.
  const double f = fontSize / scale;
  // Rejects NaN, zero, negative and over-4096 sizes before any font is made.
  if (!std::isfinite(f) || f <= 0 || f > 4096) {
    return QImage();
  }
  const text::TextLine line(text::Font::named("Courier-Bold", f), text);
  const text::LineBounds& b = line.opticalBounds();
  // The width adds 2 px on each side of the optical bounds, and the height is 1.5 font sizes.
  const int width = std::max(1, static_cast<int>(std::ceil(b.width)) + 4);
  const int height = std::max(1, static_cast<int>(std::ceil(1.5 * f)));
  text::LayerCanvas canvas(width, height);
  if (!canvas.isValid()) {
    return QImage();
  }
  text::TextStyle white;
  white.fill = Qt::white;
  // The drawing origin puts the corner of the optical bounds at (2, 0.28 × height) in the bitmap.
  canvas.drawLine(line, QPointF(2 - b.x, 0.28 * height - b.y), white);
  return canvas.finish();
}

VHSReadoutLayout vhsReadoutLayout(double width, double height, QSize playBitmap, QSize clockBitmap) {
  const double layerHeight = text::LayerCanvas::layerSize(width, height).height();
  const double m = 0.0125 * width;
  VHSReadoutLayout out;
  // The bitmaps are scaled by 5 and 3, matching the scales used in makePixelText. PLAY sits inside
  // the top-left margin, and the clock sits 6 px below it.
  const double playHeight = 5.0 * playBitmap.height();
  out.play = QRectF(m, layerHeight - m - playHeight, 5.0 * playBitmap.width(), playHeight);
  const double clockHeight = 3.0 * clockBitmap.height();
  out.clock = QRectF(m, out.play.y() - 6 - clockHeight, 3.0 * clockBitmap.width(), clockHeight);
  return out;
}

QImage drawVHSReadout(double width, double height, const QString& playText, const QString& clockText) {
  const QImage play = makePixelText(playText, 0.11 * height, 5);
  // Without a PLAY bitmap nothing is drawn. A missing clock bitmap only leaves out the clock.
  if (play.isNull()) {
    return QImage();
  }
  const QImage clock = makePixelText(clockText, 0.06 * height, 3);
  const QSize size = text::LayerCanvas::layerSize(width, height);
  text::LayerCanvas canvas(size.width(), size.height());
  if (!canvas.isValid()) {
    return QImage();
  }
  const VHSReadoutLayout layout = vhsReadoutLayout(width, height, play.size(), clock.size());
  // Each bitmap is drawn with nearest sampling into its enlarged rectangle, inside a shadow pass
  // bounded by that rectangle.
  auto enlarged = [&canvas](const QImage& image, const QRectF& target, const text::Shadow& shadow) {
    const text::LineBounds bounds = boundsOf(target);
    canvas.drawWithShadow(shadow, bounds, [&](text::LayerCanvas& layer) {
      layer.drawImage(image, bounds, text::Interpolation::nearest);
    });
  };
  enlarged(play, layout.play, kReadoutShadow);
  if (!clock.isNull()) {
    enlarged(clock, layout.clock, kSmallShadow);
  }
  return canvas.finish();
}

gfx::Image makeVHSReadout(double width, double height, const QString& playText, const QString& clockText) {
  return gfx::Image::fromQImage(drawVHSReadout(width, height, playText, clockText));
}

int vhsBatteryLitCells(double time) {
  // The four cells drain over each 24 s cycle. t 0 gives 4, t 7 gives ceil(2.83) = 3, and t 23
  // gives ceil(0.17) = 1.
  const double n = std::ceil((1 - std::fmod(time, 24.0) / 24) * 4);
  // A non-finite t shows a full battery.
  if (!std::isfinite(n)) {
    return 4;
  }
  // The clamp covers negative t, where fmod stays negative and n exceeds 4. For example, t -6
  // gives 5, clamped to 4.
  return static_cast<int>(std::clamp(n, 1.0, 4.0));
}

VHSBatteryLayout vhsBatteryLayout(double width, double height, double time) {
  const QSize size = text::LayerCanvas::layerSize(width, height);
  // The battery is 0.052 W wide and 0.46 of that tall. At a width of 1280 that is 66.56 by 30.62,
  // with a line width of max(1.5, 2.76).
  const double bw = 0.052 * width, bh = 0.46 * bw;
  VHSBatteryLayout out;
  out.lineWidth = std::max(1.5, 0.09 * bh);
  const double margin = 0.0125 * width;
  // The body is moved left by the terminal's width (0.1 bw), so body and terminal together end at
  // the right margin, with the body's top at the top margin.
  out.body = QRectF(size.width() - margin - bw - 0.1 * bw, size.height() - margin - bh, bw, bh);
  out.terminal = QRectF(out.body.x() + bw, out.body.y() + (bh - 0.45 * bh) / 2, 0.1 * bw, 0.45 * bh);
  // The cells sit 1.6 line widths inside the body and share the inner width with three gaps of
  // 0.06 bw.
  const double inset = 1.6 * out.lineWidth;
  const QRectF inner = out.body.adjusted(inset, inset, -inset, -inset);
  const double gap = 0.06 * bw;
  const double cell = (inner.width() - 3 * gap) / 4;
  const int lit = vhsBatteryLitCells(time);
  for (int i = 0; i < lit; ++i) {
    out.cells.push_back(QRectF(inner.x() + i * (cell + gap), inner.y(), cell, inner.height()));
  }
  return out;
}

QImage drawBatteryIcon(double width, double height, double time) {
  const QSize size = text::LayerCanvas::layerSize(width, height);
  text::LayerCanvas canvas(size.width(), size.height());
  if (!canvas.isValid()) {
    return QImage();
  }
  const VHSBatteryLayout battery = vhsBatteryLayout(width, height, time);
  const double lw = battery.lineWidth;
  canvas.drawWithShadow(kSmallShadow, grown(battery.body.united(battery.terminal), lw), [&](text::LayerCanvas& layer) {
    QPainter& painter = layer.painter();
    painter.setPen(QPen(Qt::white, lw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The outline is inset by half the pen width, so the stroke stays inside the body rectangle.
    painter.drawRect(battery.body.adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2));
    painter.fillRect(battery.terminal, Qt::white);
    for (const QRectF& cell : battery.cells) {
      painter.fillRect(cell, Qt::white);
    }
  });
  return canvas.finish();
}

gfx::Image makeBatteryIcon(double width, double height, double time) {
  return gfx::Image::fromQImage(drawBatteryIcon(width, height, time));
}

constexpr EffectDescriptor kVHSDescriptor{
    .effect = VideoEffect::vhs,
    .rawValue = "vhs",
    .displayName = "VHS",
    .symbolName = "recordingtape",
    .blocksTopLeftCorner = true,
    .render = [](const gfx::Image& picture,
                 const EffectFrame& frame) { return applyVHS(picture, frame.time, frame.pieces); },
};

}  // namespace vidlark::effects
