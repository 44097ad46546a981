/*
 * Builds the Security Cam frame: a toned, vignetted picture with a heads-up display composited
 * over it. securityCamHUDLayout gives the display's geometry. makeSecurityCamHUD uses it to draw
 * the text and the recording dot into a bitmap that covers only the corner they occupy.
 * applySecurityCam keeps that bitmap under a key made of the size and the whole second, so the
 * bitmap is drawn again only when either one changes.
 */
#include "effects/SecurityCamEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "effects/EffectFormatters.h"
#include "effects/EffectLayer.h"
#include "effects/EffectTime.h"
#include "effects/KeptLayer.h"
#include "platform/gfx/Filters.h"
#include "platform/text/LayerCanvas.h"
#include "platform/text/TextLine.h"

namespace vidlark::effects {

namespace {

const QColor kTextColor = QColor::fromRgbF(0.8f, 0.95f, 0.85f, 1.0f);
const QColor kDotColor = QColor::fromRgbF(1.0f, 0.15f, 0.15f, 1.0f);
// Its blur also sets the margin that makeSecurityCamHUD leaves around the text for the shadow.
const text::Shadow kShadow{1.5, -1.5, 3, QColor::fromRgbF(0, 0, 0, 0.85f)};

}  // namespace

SecurityCamHUDLayout securityCamHUDLayout(double width, double height) {
  const QSize size = text::LayerCanvas::layerSize(width, height);
  SecurityCamHUDLayout l;
  // Every size follows the picture. At 1280 x 720 the font size is 37.44, the line step 50.54 and
  // the margin 16.
  l.fontSize = 0.052 * height;
  l.lineStep = 1.35 * l.fontSize;
  l.margin = 0.0125 * width;
  // top is measured down from the rounded layer height. With y up, the lines then descend from the
  // top edge: CAM first, then REC, then the date, then the time.
  l.top = size.height() - l.margin;
  l.camX = l.margin;
  l.camY = l.top - l.lineStep;
  l.dotDiameter = 0.45 * l.fontSize;
  l.dotX = l.margin;
  // The dot's square starts 0.15 font size above the REC baseline.
  l.dotY = l.top - 2 * l.lineStep + 0.15 * l.fontSize;
  // REC starts 8 pixels past the dot's right edge.
  l.recX = l.margin + l.dotDiameter + 8;
  l.recY = l.top - 2 * l.lineStep;
  l.dateX = l.margin;
  l.dateY = l.top - 3 * l.lineStep;
  l.timeX = l.margin;
  l.timeY = l.top - 4 * l.lineStep;
  return l;
}

bool securityCamRecordingLit(double time) {
  // Lit for t from 0 up to 1 and dark from 1 up to 2, so the dot blinks with a two-second cycle.
  return wholePartIsEven(time);
}

gfx::Image makeSecurityCamHUD(double width, double height, const QString& dateText, const QString& timeText,
                              bool recOn) {
  const QSize size = text::LayerCanvas::layerSize(width, height);
  const SecurityCamHUDLayout l = securityCamHUDLayout(width, height);
  const text::Font font = text::Font::named("Menlo-Bold", l.fontSize);
  const text::TextLine cam(font, u"CAM 01");
  const text::TextLine rec(font, u"REC");
  const text::TextLine date(font, dateText);
  const text::TextLine clock(font, timeText);

  // Only the top-left corner holds anything: the bitmap covers the rows and columns the display can touch (its
  // shadows included) and lands where those rows lie in the full layer.
  const double reach = 3 * kShadow.blur + 2;
  // right is the end of the widest line plus reach, which is 3 × 3 + 2 = 11 with this shadow.
  // bottom is the time line's descender less the same reach.
  const double right = std::max({l.camX + cam.typographicWidth(), l.recX + rec.typographicWidth(),
                                 l.dateX + date.typographicWidth(), l.timeX + clock.typographicWidth()}) +
                       reach;
  const double bottom = l.timeY - font.descent() - reach;
  // The bitmap stays within the layer: at least one column and one row, and never past its edges,
  // even for empty or very wide text.
  const int x1 = std::clamp(static_cast<int>(std::ceil(right)), 1, size.width());
  const int y0 = std::clamp(static_cast<int>(std::floor(bottom)), 0, size.height() - 1);
  text::LayerCanvas canvas(x1, size.height() - y0);
  if (!canvas.isValid()) {
    return gfx::Image();
  }
  // The canvas holds only rows from y0 upwards. Translating by -y0 lets every draw below use
  // full-layer coordinates.
  canvas.painter().translate(0, -y0);

  const text::TextStyle style{kTextColor, kShadow, std::nullopt};
  canvas.drawLine(cam, QPointF(l.camX, l.camY), style);
  // The dot and REC are drawn only on lit seconds, while CAM, the date and the time are always
  // drawn.
  if (recOn) {
    canvas.painter().setPen(Qt::NoPen);
    canvas.painter().setBrush(kDotColor);
    canvas.painter().drawEllipse(QRectF(l.dotX, l.dotY, l.dotDiameter, l.dotDiameter));
    canvas.drawLine(rec, QPointF(l.recX, l.recY), style);
  }
  canvas.drawLine(date, QPointF(l.dateX, l.dateY), style);
  canvas.drawLine(clock, QPointF(l.timeX, l.timeY), style);
  // finishLayer receives y0 so that the partial bitmap is placed back at its own rows of the full
  // layer.
  return finishLayer(canvas, {0, static_cast<double>(y0)});
}

gfx::Image applySecurityCam(const gfx::Image& picture, double time, KeptAssetMaker* maker) {
  const gfx::Rect extent = picture.extent();
  const gfx::Image toned = gfx::filters::colorMonochrome(
      gfx::filters::colorControls(picture, {.saturation = 0.15, .brightness = -0.03, .contrast = 1.05}),
      {.color = {0.55, 0.78, 0.82}, .intensity = 0.6});
  const gfx::Image graded = gfx::filters::vignette(toned, {.intensity = 1.8, .radius = 1.3});
  const double width = extent.width, height = extent.height;
  // Everything in the display follows from the whole second of t (the readout's last digit, the dot).
  const gfx::Image hud = keptLayerImage(
      "securityCam " + std::to_string(width) + "x" + std::to_string(height), std::to_string(std::floor(time)),
      [width, height, time] {
        // Runs only when no display is kept under this key, possibly later through maker. The
        // lambda captures by value, so it may outlive this call, and the date, the time and the
        // dot are all read from the same t.
        return makeSecurityCamHUD(width, height, securityCamDateFormatter().stringFromDate(time),
                                  securityCamTimeFormatter().stringFromDate(time), securityCamRecordingLit(time));
      },
      maker);
  // The display goes over the graded picture, and the crop restores the picture's extent.
  return hud.compositedOver(graded).cropped(extent);
}

constexpr EffectDescriptor kSecurityCamDescriptor{
    .effect = VideoEffect::securityCam,
    .rawValue = "securityCam",
    .displayName = "Security Cam",
    .symbolName = "video.circle",
    .blocksTopLeftCorner = true,
    .render = [](const gfx::Image& picture,
                 const EffectFrame& frame) { return applySecurityCam(picture, frame.time, frame.pieces); },
};

}  // namespace vidlark::effects
