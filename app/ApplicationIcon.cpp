/*
 * Supplies the application icon as a QIcon whose engine re-renders the bundled SVG resource at
 * whatever size is asked for, after making sure the library's resources are registered.
 */
#include "app/ApplicationIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in this static library; a program that links it must still register them.
static void registerApplicationResources() {
  // The function-local static runs Q_INIT_RESOURCE only on the first call. The function sits
  // outside the namespace because Q_INIT_RESOURCE must be used from the global namespace.
  static const bool registered = [] {
    Q_INIT_RESOURCE(VidlarkApp);
    return true;
  }();
  (void)registered;
}

namespace vidlark {
namespace {

class SvgIconEngine final : public QIconEngine {
 public:
  explicit SvgIconEngine(const QString& path) : path_(path) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    // A renderer is made afresh on each paint and scales the SVG to fill rect.
    QSvgRenderer renderer(path_);
    renderer.render(painter, rect);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // The pixmap starts transparent, so areas the SVG does not paint stay see-through.
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }
  // The clone keeps the path, so copies of the icon draw the same file.
  QIconEngine* clone() const override { return new SvgIconEngine(path_); }

 private:
  QString path_;
};

}  // namespace

QIcon applicationIcon() {
  registerApplicationResources();
  return QIcon(new SvgIconEngine(QStringLiteral(":/app/Vidlark.svg")));
}

}  // namespace vidlark
