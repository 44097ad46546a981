/*
 * Tests the named symbols. hasSymbol says whether a name is known, symbolImage draws a symbol at a
 * size in one tint, and symbolIcon wraps it in a QIcon that fades when disabled. Unknown names and
 * malformed sizes give null results.
 */
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

#include "platform/desktop/Symbols.h"

namespace vidlark::desktop {
namespace {

// Every symbol the windows ask for by name.
const char* const kSymbols[] = {"arrow.down.doc",
                                "film.fill",
                                "folder",
                                "folder.badge.plus",
                                "link",
                                "magnifyingglass",
                                "photo.on.rectangle.angled",
                                "square.grid.2x2",
                                "trash",
                                "xmark.circle.fill"};

TEST(SymbolsTest, EverySymbolDrawsInItsTintAndNothingElse) {
  const QColor tint(200, 40, 10);
  for (const char* name : kSymbols) {
    const QString symbol = QString::fromLatin1(name);
    ASSERT_TRUE(hasSymbol(symbol)) << name;
    const QImage image = symbolImage(symbol, QSize(32, 32), tint);
    ASSERT_EQ(image.size(), QSize(32, 32)) << name;
    // Pixels are split into transparent and inked, and only fully opaque ones must match the tint
    // exactly; partly transparent edge pixels are not checked for colour.
    int inked = 0;
    int blank = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = QColor::fromRgba(image.pixel(x, y));
        if (pixel.alpha() == 0) {
          ++blank;
          continue;
        }
        ++inked;
        if (pixel.alpha() == 255) {
          EXPECT_EQ(pixel.rgb(), tint.rgb()) << name << " at " << x << "," << y;
        }
      }
    }
    // A drawn shape: some ink, but not a filled square.
    EXPECT_GT(inked, 40) << name;
    // Of 32 * 32 = 1024 pixels, more than 40 must be inked and more than 100 blank.
    EXPECT_GT(blank, 100) << name;
  }
}

TEST(SymbolsTest, UnknownNamesGiveNothing) {
  // Only bare names from the set count; a path or a file extension is refused like an unknown
  // name.
  for (const char* name : {"", "no.such.symbol", "../symbols/trash", "trash.svg"}) {
    EXPECT_FALSE(hasSymbol(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(symbolImage(QString::fromLatin1(name), QSize(16, 16), Qt::black).isNull()) << name;
    EXPECT_TRUE(symbolIcon(QString::fromLatin1(name), Qt::black).isNull()) << name;
  }
  // A known symbol at zero width still gives a null image.
  EXPECT_TRUE(symbolImage(QStringLiteral("trash"), QSize(0, 16), Qt::black).isNull());
}

TEST(SymbolsTest, IconsDrawAtTheAskedSizeAndFadeWhenDisabled) {
  const QIcon icon = symbolIcon(QStringLiteral("xmark.circle.fill"), QColor(0, 0, 255));
  ASSERT_FALSE(icon.isNull());
  const QImage normal = icon.pixmap(QSize(24, 24)).toImage();
  const QImage disabled = icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage();
  ASSERT_EQ(normal.size(), QSize(24, 24));
  // The icon draws at whatever size is asked for, not only at the first size drawn.
  ASSERT_EQ(icon.pixmap(QSize(48, 48)).size(), QSize(48, 48));
  // The filled circle is solid just inside its rim, and a third as opaque when disabled.
  const QColor solid = QColor::fromRgba(normal.pixel(12, 3));
  const QColor faded = QColor::fromRgba(disabled.pixel(12, 3));
  EXPECT_EQ(solid.alpha(), 255);
  // 255 / 3 = 85, with 3 either side allowed for rounding.
  EXPECT_NEAR(faded.alpha(), 85, 3);
  // The cross is cut out of the middle.
  EXPECT_EQ(QColor::fromRgba(normal.pixel(12, 12)).alpha(), 0);
}

}  // namespace
}  // namespace vidlark::desktop
