/*
 * Draws the application's monochrome SVG symbols from the resource tree, tinted into a single
 * colour. hasSymbol() checks that a name maps to an existing resource, symbolImage() renders that
 * resource centred into a pixel buffer and recolours it, and symbolIcon() wraps a name and tint in
 * an icon engine. The engine renders nothing ahead of time: each paint or pixmap request calls
 * symbolImage() again at the size asked for.
 */
#include "platform/desktop/Symbols.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace vidlark::desktop {

namespace {

// A name becomes a resource path, e.g. "trash" -> ":/symbols/trash.svg".
QString resourcePath(const QString& name) {
  return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

class SymbolIconEngine : public QIconEngine {
 public:
  SymbolIconEngine(QString name, QColor tint) : name_(std::move(name)), tint_(tint) {}

  // Renders at device pixels and then tags the image with the ratio, so a 16 x 16 rect at ratio
  // 2.0 gets a 32 x 32 image that is drawn back at 16 x 16.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage image = symbolImage(name_, (QSizeF(rect.size()) * ratio).toSize(), colourFor(mode));
    image.setDevicePixelRatio(ratio);
    painter->drawImage(rect.topLeft(), image);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return QPixmap::fromImage(symbolImage(name_, size, colourFor(mode)));
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    QPixmap pixmap = QPixmap::fromImage(symbolImage(name_, (QSizeF(size) * scale).toSize(), colourFor(mode)));
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
  }

  // Any requested size can be met exactly, since every request renders afresh.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new SymbolIconEngine(name_, tint_); }
  QString key() const override { return QStringLiteral("vidlark-symbol"); }
  bool isNull() override { return !hasSymbol(name_); }

 private:
  // Only the disabled mode changes the colour: an alpha of 1.0 becomes about 0.33.
  QColor colourFor(QIcon::Mode mode) const {
    QColor colour = tint_;
    if (mode == QIcon::Disabled) {
      colour.setAlphaF(colour.alphaF() / 3);
    }
    return colour;
  }

  QString name_;
  QColor tint_;
};

}  // namespace

// A name containing '/' is refused, so a lookup never leaves the symbols folder; an empty name is
// refused too.
bool hasSymbol(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && QFile::exists(resourcePath(name));
}

QImage symbolImage(const QString& name, const QSize& pixelSize, const QColor& tint) {
  if (!hasSymbol(name) || pixelSize.isEmpty()) {
    return {};
  }
  QSvgRenderer renderer(resourcePath(name));
  if (!renderer.isValid()) {
    return {};
  }
  QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Fits the view box keeping aspect: a 20 x 10 view box into 32 x 32 draws 32 x 16, placed 8
  // pixels down.
  const QSizeF drawn = renderer.viewBoxF().size().scaled(QSizeF(pixelSize), Qt::KeepAspectRatio);
  const QRectF target((pixelSize.width() - drawn.width()) / 2, (pixelSize.height() - drawn.height()) / 2, drawn.width(),
                      drawn.height());
  renderer.render(&painter, target);
  // The drawing's coverage keeps its shape; the colour is the tint's.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(image.rect(), tint);
  return image;
}

QIcon symbolIcon(const QString& name, const QColor& tint) {
  if (!hasSymbol(name)) {
    return {};
  }
  return QIcon(new SymbolIconEngine(name, tint));
}

}  // namespace vidlark::desktop
