/*
 * Checks the main window's floating-image and camera-effect controls. Two plain tests cover the
 * fit calculation and the percent text. The fixture tests then click real widgets and read back
 * the shared and standard settings stores and the overlay controller. The window is built only on
 * the first `window()` call, so a test can write settings first and the controls must pick them up
 * at construction.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "mainwindow/EffectPicker.h"
#include "mainwindow/FloatingImageControls.h"
#include "mainwindow/LargestFittingWidthFraction.h"
#include "mainwindow/ToolbarButton.h"
#include "overlay/OverlayController.h"
#include "settings/SharedSettingsKey.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::mainwindow {
namespace {

namespace Key = SharedSettingsKey;
using vidlark::test::waitUntil;

// Solid-colour image for tests where only the size, or whether an image is present, matters.
QImage picture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::darkCyan);
  return image;
}

// Each expected fraction is written as available height ÷ (height/width) ÷ 1280, so the cases show
// which height budget each combination of flags leaves.
TEST(LargestFittingWidthFractionTest, FitsTheRoomLeftInTheFrame) {
  struct Case {
    const char* what;
    QSizeF image;
    bool bar;
    bool safe;
    double expected;
  };
  // Square: 672 / 1 / 1280 = 0.525. For 4:3, 672 / 0.75 / 1280 = 0.7. Very wide would give 2.1, so
  // the result is capped at 0.9625. Very tall would give 0.13125, so it is raised to 0.15. The bar
  // shrinks the height budget to 589.2, and the safe area to 553.2, but the safe area matters only
  // together with the bar.
  const Case cases[] = {
      {"square, no bar", {100, 100}, false, false, 0.525},
      {"16:9, no bar", {1600, 900}, false, false, 672.0 / (900.0 / 1600.0) / 1280.0},
      {"16:9 with the bar", {1600, 900}, true, false, 589.2 / (900.0 / 1600.0) / 1280.0},
      {"16:9 with bar and safe area", {1600, 900}, true, true, 553.2 / (900.0 / 1600.0) / 1280.0},
      {"safe area alone changes nothing", {1600, 900}, false, true, 672.0 / (900.0 / 1600.0) / 1280.0},
      {"4:3, no bar", {400, 300}, false, false, 0.7},
      {"very wide", {400, 100}, false, false, 0.9625},
      {"very tall", {100, 400}, false, false, 0.15},
      {"zero-sized keeps the width", {0, 100}, false, false, 0.37},
      {"no height keeps the width", {100, 0}, true, true, 0.37},
  };
  for (const Case& c : cases) {
    // The fourth argument, 0.37, comes back unchanged when either side of the image is zero.
    EXPECT_NEAR(largestFittingWidthFraction(c.image, c.bar, c.safe, 0.37), c.expected, 1e-12) << c.what;
  }
  // With a fallback of 0, a valid 16:9 image still gives 672 / 0.5625 / 1280 ≈ 0.9333, so the
  // fallback plays no part when the size is usable.
  EXPECT_NEAR(largestFittingWidthFraction({1600, 900}, false, false, 0), 0.93333333333, 1e-9);
  EXPECT_NEAR(largestFittingWidthFraction({1600, 900}, true, false, 0), 0.81833333333, 1e-9);
  EXPECT_NEAR(largestFittingWidthFraction({1600, 900}, true, true, 0), 0.76833333333, 1e-9);
}

// The label truncates rather than rounds: 0.3299 shows 32%. 0.29 × 100 lands just under 29 in
// floating point, so it shows 28%.
TEST(FloatingImageControlsTest, PercentLabelCutsTheFraction) {
  const std::pair<double, const char*> cases[] = {
      {0.3299, "32%"}, {0.6, "60%"}, {0.15, "15%"}, {0.29, "28%"}, {0.9625, "96%"}};
  for (const auto& [fraction, text] : cases) {
    EXPECT_EQ(FloatingImageControls::percentText(fraction), QString::fromLatin1(text)) << fraction;
  }
}

class ControlGroupsTest : public test::MainWindowTest {
 protected:
  // Makes the window on first use and caches it, so settings written before the first call are
  // what the controls start from.
  ContentView& window() {
    if (!window_) {
      window_ = &makeWindow();
    }
    return *window_;
  }
  FloatingImageControls& controls() { return window().floatingImageControls(); }
  EffectPicker& picker() { return window().effectPicker(); }

  ContentView* window_ = nullptr;
};

TEST_F(ControlGroupsTest, EffectTilesStoreTheirEffectAndShowTheStoredOne) {
  // Written before the window exists, so the tiles and the box title must read the stored effect
  // when they are built.
  suite_->setString(Key::videoEffect, QStringLiteral("xray"));
  EXPECT_EQ(window().effectBoxTitle(), QStringLiteral("Camera Effect: X-Ray"));
  for (const VideoEffect effect : allVideoEffects) {
    EXPECT_EQ(picker().tile(effect).isOn(), effect == VideoEffect::xray) << rawValue(effect);
    EXPECT_TRUE(picker().tile(effect).isEnabled());
  }
  EXPECT_EQ(picker().tile(VideoEffect::oldTV).toolTip(), QStringLiteral("Old TV"));

  QTest::mouseClick(&picker().tile(VideoEffect::oldTV), Qt::LeftButton);
  EXPECT_EQ(suite_->string(Key::videoEffect), QStringLiteral("oldTV"));
  QTest::mouseClick(&picker().tile(VideoEffect::oldTV), Qt::LeftButton);
  // Clicking the already-selected tile keeps it selected instead of clearing the effect.
  EXPECT_EQ(suite_->string(Key::videoEffect), QStringLiteral("oldTV")) << "a second click is no toggle";
  EXPECT_TRUE(picker().tile(VideoEffect::oldTV).isOn());

  // Matching is case-sensitive: "OldTV" is not "oldTV". No tile lights, and the title falls back
  // to "None Selected".
  suite_->setString(Key::videoEffect, QStringLiteral("OldTV"));
  for (const VideoEffect effect : allVideoEffects) {
    EXPECT_FALSE(picker().tile(effect).isOn()) << "a name that names no effect turns no tile on";
  }
  EXPECT_EQ(window().effectBoxTitle(), QStringLiteral("Camera Effect: None Selected"));

  ToolbarButton& eye = picker().previewButton();
  // The preview button starts on and writes to the standard store rather than the shared one.
  EXPECT_TRUE(eye.isOn());
  QTest::mouseClick(&eye, Qt::LeftButton);
  EXPECT_EQ(standard_->boolean(StandardDefaultsKey::showEffectPreview), false);
  EXPECT_FALSE(eye.isOn());
  EXPECT_TRUE(eye.toolTip().startsWith(QStringLiteral("Show Camera Effect Preview")));
}

TEST_F(ControlGroupsTest, DisableTableFollowsVideoSwitchImageAndBlowUp) {
  struct Case {
    bool video;
    bool enabled;
    bool image;
    bool fullScreen;
  };
  const library::OverlayLibraryItem video = videoItem(QStringLiteral("Clip"));
  library_->setItems({video});
  // Walks all 16 combinations of selected video, image enabled, image present and full screen.
  for (const bool videoSelected : {false, true}) {
    for (const bool enabled : {false, true}) {
      for (const bool image : {false, true}) {
        for (const bool fullScreen : {false, true}) {
          // Every input is set again on each pass, so the expectations do not depend on the order
          // of the loops.
          library_->setSelectedID(videoSelected ? std::optional<QUuid>(video.id) : std::nullopt);
          suite_->setBool(Key::overlayImageEnabled, enabled);
          OverlayController& overlay = window().overlayController();
          overlay.setOverlayImage(image ? picture(40, 30) : QImage());
          // `toggleFullScreen` flips the state, so it is called only when the state must change.
          // Its argument is the width used while blown up, as the slider test below shows.
          if (overlay.isFullScreen() != fullScreen) {
            overlay.toggleFullScreen(0.5);
          }
          const std::string what = std::string("video ") + (videoSelected ? "1" : "0") + " enabled " +
                                   (enabled ? "1" : "0") + " image " + (image ? "1" : "0") + " full " +
                                   (fullScreen ? "1" : "0");
          // The group rule: the whole box goes with a selected video.
          EXPECT_EQ(window().floatingImageBox()->isEnabled(), !videoSelected) << what;
          EXPECT_EQ(controls().noticeLabel().isVisibleTo(&controls()), videoSelected) << what;
          // `isEnabledTo` the box tests each control's own rule apart from the box-wide rule
          // above. The slider needs the image enabled and not full screen. Blow-up needs an image
          // and the image enabled. The show button is always enabled so the image can be switched
          // back on.
          EXPECT_EQ(controls().sizeSlider().isEnabledTo(window().floatingImageBox()), !fullScreen && enabled) << what;
          EXPECT_EQ(controls().blowUpButton().isEnabledTo(window().floatingImageBox()), image && enabled) << what;
          EXPECT_EQ(controls().borderColorButton().isEnabledTo(window().floatingImageBox()), enabled) << what;
          EXPECT_EQ(controls().borderButton().isEnabledTo(window().floatingImageBox()), enabled) << what;
          EXPECT_EQ(controls().fancyModeButton().isEnabledTo(window().floatingImageBox()), enabled) << what;
          EXPECT_TRUE(controls().showButton().isEnabledTo(window().floatingImageBox())) << what;
        }
      }
    }
  }
}

TEST_F(ControlGroupsTest, BlowUpFitsTheImageAndRestoreBringsTheWidthBack) {
  OverlayController& overlay = window().overlayController();
  // A 4:3 image at 0.32 width. With the lower third off, blow-up should give 0.7, like the "4:3,
  // no bar" case.
  overlay.setOverlayImage(picture(400, 300));
  overlay.setWidthFraction(0.32);
  suite_->setBool(Key::lowerThirdEnabled, false);

  QTest::mouseClick(&controls().blowUpButton(), Qt::LeftButton);
  EXPECT_TRUE(overlay.isFullScreen());
  EXPECT_NEAR(overlay.widthFraction(), 0.7, 1e-12);
  // The blown-up width is stored in settings as well as held by the controller.
  EXPECT_NEAR(suite_->doubleValue(Key::overlayWidthFraction), 0.7, 1e-12);
  EXPECT_EQ(controls().percentLabel().text(), QStringLiteral("70%"));
  EXPECT_FALSE(controls().sizeSlider().isEnabled());
  EXPECT_TRUE(controls().blowUpButton().isOn());
  EXPECT_EQ(controls().blowUpButton().toolTip(), QStringLiteral("Return to previous size"));

  suite_->setBool(Key::lowerThirdEnabled, true);
  // Changing the lower third while blown up does not recompute the fitted width.
  EXPECT_NEAR(overlay.widthFraction(), 0.7, 1e-12) << "no refit once blown up";

  // A second click leaves full screen and restores the width saved before blow-up, 0.32.
  QTest::mouseClick(&controls().blowUpButton(), Qt::LeftButton);
  EXPECT_FALSE(overlay.isFullScreen());
  EXPECT_NEAR(overlay.widthFraction(), 0.32, 1e-12);
  EXPECT_TRUE(controls().sizeSlider().isEnabled());
  EXPECT_EQ(controls().percentLabel().text(), QStringLiteral("32%"));
}

TEST_F(ControlGroupsTest, SliderMovedByTheModelWritesNothingBack) {
  OverlayController& overlay = window().overlayController();
  overlay.setOverlayImage(picture(1600, 900));
  // The slider shows 32% but the model keeps 0.3299. Setting the slider from the model must not
  // write its rounded step back.
  overlay.setWidthFraction(0.3299);
  EXPECT_EQ(controls().percentLabel().text(), QStringLiteral("32%"));
  EXPECT_NEAR(overlay.widthFraction(), 0.3299, 1e-12) << "the slider's coarser step is not written back";

  // Blown up beyond the slider's top: the thumb stops at its end, the model keeps its value.
  QSignalSpy writes(suite_.get(), &settings::SettingsStore::changed);
  overlay.toggleFullScreen(0.9);
  // 0.9 is beyond the slider's range, so the thumb sits at its maximum while the model keeps 0.9.
  EXPECT_EQ(controls().sizeSlider().value(), controls().sizeSlider().maximum());
  EXPECT_NEAR(overlay.widthFraction(), 0.9, 1e-12);
  EXPECT_NEAR(suite_->doubleValue(Key::overlayWidthFraction), 0.9, 1e-12);
  const auto widthWrites = std::count_if(writes.begin(), writes.end(), [](const QList<QVariant>& write) {
    return write.at(0).toString() == Key::overlayWidthFraction;
  });
  // Exactly one width write, the controller's own; clamping the thumb must not store anything.
  EXPECT_EQ(widthWrites, 1) << "the controller's own store, nothing from the slider";

  // A user's move stores every step.
  overlay.toggleFullScreen(0);
  QSlider& slider = controls().sizeSlider();
  // A user-driven move to the slider's top stores 0.6, so the slider's maximum maps to a width of
  // 0.6.
  slider.triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_NEAR(overlay.widthFraction(), 0.6, 1e-12);
  EXPECT_NEAR(suite_->doubleValue(Key::overlayWidthFraction), 0.6, 1e-12);
}

TEST_F(ControlGroupsTest, GoldSwatchStoresItsColourAndClosesThePopover) {
  window().show();
  // Opening the popover sets the view-state flag that the pick or a dismissal clears.
  controls().openBorderColorPopover();
  ASSERT_NE(controls().borderColorPopover(), nullptr);
  EXPECT_TRUE(window().viewState().showQuickBorderColor);
  QAbstractButton* gold = nullptr;
  // The swatch is found by its tooltip, since it has no accessor of its own.
  for (QAbstractButton* swatch : controls().borderColorPopover()->findChildren<QAbstractButton*>()) {
    if (swatch->toolTip() == QStringLiteral("Gold")) {
      gold = swatch;
    }
  }
  ASSERT_NE(gold, nullptr);
  QTest::mouseClick(gold, Qt::LeftButton);
  // The colour is stored as six hex digits with no leading '#'.
  EXPECT_EQ(suite_->string(Key::overlayBorderColorHex), QStringLiteral("FFD100"));
  EXPECT_FALSE(window().viewState().showQuickBorderColor);
  // The popover is gone only after the click returns, so this polls instead of checking at once.
  EXPECT_TRUE(waitUntil([&] { return controls().borderColorPopover() == nullptr; }));

  // Dismissed without a pick: the colour stays.
  controls().openBorderColorPopover();
  ASSERT_NE(controls().borderColorPopover(), nullptr);
  // Hiding the popover counts as a dismissal: the flag clears and the earlier colour stays.
  controls().borderColorPopover()->hide();
  EXPECT_FALSE(window().viewState().showQuickBorderColor);
  EXPECT_EQ(suite_->string(Key::overlayBorderColorHex), QStringLiteral("FFD100"));
}

TEST_F(ControlGroupsTest, SwitchesToggleTheirSettingsAndShowTheirState) {
  // Fancy mode starts off and the border starts on, so one click turns each to its opposite.
  QTest::mouseClick(&controls().fancyModeButton(), Qt::LeftButton);
  EXPECT_EQ(suite_->boolean(Key::fancyModeEnabled), true);
  EXPECT_TRUE(controls().fancyModeButton().isOn());
  EXPECT_EQ(controls().fancyModeButton().toolTip(), QStringLiteral("Turn Off Fancy Mode"));

  EXPECT_EQ(controls().borderButton().toolTip(), QStringLiteral("Turn Off Border"));
  QTest::mouseClick(&controls().borderButton(), Qt::LeftButton);
  EXPECT_EQ(suite_->boolean(Key::overlayBorderEnabled), false);
  EXPECT_EQ(controls().borderButton().toolTip(), QStringLiteral("Turn On Border"));

  QTest::mouseClick(&controls().showButton(), Qt::LeftButton);
  EXPECT_EQ(suite_->boolean(Key::overlayImageEnabled), false);
  EXPECT_EQ(controls().showButton().toolTip(), QStringLiteral("Show Floating Image"));
  // With the image switched off, the fancy-mode switch is disabled, the same `enabled` rule as in
  // the table test.
  EXPECT_FALSE(controls().fancyModeButton().isEnabled());

  // The error text holds markup, so the label must show it as plain text instead of rendering it.
  window().overlayController().setLastError(QStringLiteral("<b>/tmp/x.png</b> could not be read"));
  EXPECT_TRUE(controls().errorLabel().isVisibleTo(&controls()));
  EXPECT_EQ(controls().errorLabel().textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace vidlark::mainwindow
