#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

#include "mainwindow/ColorScheme.h"
#include "mainwindow/ToolbarButton.h"

namespace vidlark::mainwindow {
namespace {

// The strongest yellow of the face: how far blue falls below red and green.
int yellowness(const QImage& picture) {
  int most = 0;
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      most = std::max(most, std::min(pixel.red(), pixel.green()) - pixel.blue());
    }
  }
  return most;
}

TEST(ToolbarButtonTest, ADisabledButtonThatIsOnFadesItsYellowInBothAppearances) {
  for (const bool dark : {false, true}) {
    ToolbarButton button(symbolGlyph(QStringLiteral("checkmark.rectangle")));
    button.setPalette(dark ? darkPalette() : lightPalette());
    button.setOn(true);
    // Drawn over the window's background, as in a control group.
    const auto shown = [&] {
      QImage picture(button.size(), QImage::Format_RGB32);
      picture.fill(button.palette().color(QPalette::Window));
      button.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
      return picture;
    };
    const int enabled = yellowness(shown());
    button.setEnabled(false);
    const int disabled = yellowness(shown());
    EXPECT_GT(enabled, 150) << "dark " << dark;
    EXPECT_LT(disabled, enabled / 2) << "dark " << dark;
  }
}

}  // namespace
}  // namespace vidlark::mainwindow
