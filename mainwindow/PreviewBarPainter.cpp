/*
 * Gives the preview two bar painters. The plain one fills the bar and centres its trimmed text.
 * The private lower-third one hands painting to the lowerthird painter and asks for a repaint
 * about 30 times a second, but only while the fields report that the bar is animating.
 * makePreviewBarPainter returns the lower-third one.
 */
#include "mainwindow/PreviewBarPainter.h"

#include <QColor>
#include <QFont>

#include "lowerthird/LowerThirdBarPreviewView.h"
#include "settings/HexColor.h"

namespace vidlark::mainwindow {
namespace {

QColor colorOf(const QString& hex, double opacity = 1.0) {
  const HexColor rgb = HexColor::fromHexString(hex);
  return QColor::fromRgbF(static_cast<float>(rgb.red()), static_cast<float>(rgb.green()),
                          static_cast<float>(rgb.blue()), static_cast<float>(opacity));
}

}  // namespace

void PlainPreviewBarPainter::paint(QPainter& painter, const QRectF& bar, const PreviewBarFields& fields, double) {
  if (bar.isEmpty()) {
    return;
  }
  painter.save();
  // Opacity is clamped to 0..1 before it becomes the fill's alpha.
  painter.fillRect(bar, colorOf(fields.barColorHex, std::clamp(fields.barOpacity, 0.0, 1.0)));
  // Trimmed, so text that is only whitespace draws nothing.
  const QString text = fields.text.trimmed();
  if (!text.isEmpty()) {
    QFont font;
    font.setBold(true);
    // 46% of the bar's height and at least 1 pixel; a bar 40 high gets 18-pixel text.
    font.setPixelSize(std::max(1, static_cast<int>(0.46 * bar.height())));
    painter.setFont(font);
    painter.setPen(colorOf(fields.textColorHex));
    // Plain text only: the bar shows outside text (headlines, track names).
    painter.drawText(bar, Qt::AlignCenter | Qt::TextSingleLine, text);
  }
  painter.restore();
}

namespace {

// The lower-third bar preview itself, driven by the preview's timer: it repaints at the display rate while its
// marquee runs.
class LowerThirdPreviewBarPainter final : public PreviewBarPainter {
 public:
  void paint(QPainter& painter, const QRectF& bar, const PreviewBarFields& fields, double t) override {
    painter_.paint(painter, bar, fields, t);
  }
  std::optional<std::chrono::milliseconds> repaintInterval(const PreviewBarFields& fields,
                                                           const QSizeF& bar) const override {
    // A bar standing still asks for no timer.
    if (!fields.isAnimating(bar)) {
      return std::nullopt;
    }
    // Integer division gives 33 ms, about 30 frames a second.
    return std::chrono::milliseconds(1000 / 30);
  }

 private:
  lowerthird::LowerThirdBarPreviewPainter painter_;
};

}  // namespace

std::unique_ptr<PreviewBarPainter> makePreviewBarPainter() {
  return std::make_unique<LowerThirdPreviewBarPainter>();
}

}  // namespace vidlark::mainwindow
