/*
 * Checks three behaviours of the application's own QStyle. Clicking a slider's track jumps the
 * thumb to the click point. A disabled slider draws with no saturated colour under both the light
 * and the dark palette. A lone Alt press leaves an open menu open, while the menu bar's Alt-key
 * hint stays as Qt's Fusion style has it. The slider tests share the ShownSlider fixture and the
 * colouredPixels counter, and the menu test runs one lambda under both styles to compare them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStyleFactory>
#include <QTest>

#include "mainwindow/ApplicationStyle.h"
#include "mainwindow/ColorScheme.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::mainwindow {
namespace {

// A slider as the controls show one, 200 wide, halfway along.
struct ShownSlider {
  // The slider does not own the style it is given, so the style must outlive the slider; each test
  // declares its ApplicationStyle before any ShownSlider for this reason.
  explicit ShownSlider(QStyle& style) {
    slider.setStyle(&style);
    slider.setRange(0, 1000);
    slider.setValue(500);
    // A 200-pixel width makes a click position map directly to a value: with a range of 0–1000, a
    // click at x = 20 should land near 100.
    slider.resize(200, slider.sizeHint().height());
  }
  QSlider slider{Qt::Horizontal};
};

// How many pixels of the picture are strongly coloured (the accent, not a grey).
int colouredPixels(const QImage& picture) {
  int count = 0;
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Qt's HSV saturation runs from 0 to 255 and is near 0 for any grey, so a threshold of 100
      // counts only accent-coloured pixels.
      if (image.pixelColor(x, y).hsvSaturation() > 100) {
        ++count;
      }
    }
  }
  return count;
}

TEST(ApplicationStyleTest, AClickOnASlidersTrackPutsTheThumbWhereItLands) {
  ApplicationStyle style;
  for (const double along : {0.1, 0.5, 0.9}) {
    ShownSlider shown(style);
    // The thumb starts at the opposite end from the click. A style that only page-stepped would
    // then move about 10 from 1000 or 0 and fail the check. For example, a click at 0.1 would give
    // about 990 instead of about 100.
    shown.slider.setValue(along < 0.5 ? 1000 : 0);
    shown.slider.show();
    QTest::mouseClick(&shown.slider, Qt::LeftButton, {},
                      QPoint(static_cast<int>(along * shown.slider.width()), shown.slider.height() / 2));
    // Within the half handle at either end of the track.
    EXPECT_NEAR(shown.slider.value(), along * 1000, 60) << along;
  }
}

TEST(ApplicationStyleTest, ADisabledSliderShowsNoAccentColourInEitherAppearance) {
  ApplicationStyle style;
  for (const bool dark : {false, true}) {
    const QPalette palette = dark ? darkPalette() : lightPalette();
    ShownSlider shown(style);
    shown.slider.setPalette(palette);
    const QImage enabled = shown.slider.grab().toImage();
    shown.slider.setEnabled(false);
    const QImage disabled = shown.slider.grab().toImage();
    EXPECT_GT(colouredPixels(enabled), 50) << "the filled track is in the accent colour; dark " << dark;
    EXPECT_EQ(colouredPixels(disabled), 0) << "dark " << dark;
    EXPECT_NE(enabled, disabled) << "dark " << dark;
  }
}

TEST(ApplicationStyleTest, ABareAltPressLeavesAnOpenMenuOpenAndTheMenuBarKeepsItsAltKey) {
  const auto openMenuAfterAlt = [](QStyle& style) {
    QMenu menu;
    menu.setStyle(&style);
    menu.addAction(QStringLiteral("About Vidlark"));
    menu.popup(QPoint(50, 50));
    EXPECT_TRUE(vidlark::test::waitUntil([&] { return menu.isVisible(); }));
    QTest::keyPress(&menu, Qt::Key_Alt);
    const bool open = menu.isVisible();
    QTest::keyRelease(&menu, Qt::Key_Alt, Qt::AltModifier);
    menu.hide();
    return open;
  };
  ApplicationStyle ours;
  EXPECT_TRUE(openMenuAfterAlt(ours));
  // The base style closes it: the press reaches the menu as a user's would.
  std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  EXPECT_FALSE(openMenuAfterAlt(*fusion));

  QMenuBar bar;
  EXPECT_EQ(ours.styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, &bar),
            fusion->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, &bar));
}

}  // namespace
}  // namespace vidlark::mainwindow
