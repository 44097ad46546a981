#include "mainwindow/PreviewBarPainter.h"

#include <QColor>
#include <QFont>

#include "pipeline/HexColor.h"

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
  painter.fillRect(bar, colorOf(fields.barColorHex, std::clamp(fields.barOpacity, 0.0, 1.0)));
  const QString text = fields.text.trimmed();
  if (!text.isEmpty()) {
    QFont font;
    font.setBold(true);
    font.setPixelSize(std::max(1, static_cast<int>(0.46 * bar.height())));
    painter.setFont(font);
    painter.setPen(colorOf(fields.textColorHex));
    // Plain text only: the bar shows outside text (headlines, track names).
    painter.drawText(bar, Qt::AlignCenter | Qt::TextSingleLine, text);
  }
  painter.restore();
}

std::unique_ptr<PreviewBarPainter> makePreviewBarPainter() {
  return std::make_unique<PlainPreviewBarPainter>();
}

}  // namespace vidlark::mainwindow
