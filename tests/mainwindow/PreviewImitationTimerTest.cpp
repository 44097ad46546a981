/*
 * Tests LivePreviewView built directly from a window's stored settings, controllers and live-data
 * services, with the real effect imitation and a plain bar painter. The preview's repaint timer
 * must run only for animated effects, at the interval each needs, and must stop when the effect
 * preview is switched off in the standard store. A colour-changing effect must visibly change the
 * grabbed picture. Changes are made only by writing settings; the test calls no refresh before
 * checking.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <memory>

#include "mainwindow/LivePreviewView.h"
#include "mainwindow/PreviewBarPainter.h"
#include "mainwindow/PreviewEffectImitation.h"
#include "settings/SharedSettingsKey.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::mainwindow {
namespace {

using namespace std::chrono_literals;
namespace Key = SharedSettingsKey;

class PreviewImitationTimerTest : public test::MainWindowTest {
 protected:
  // The preview lives in preview_ so that TearDown can destroy it before the fixture's windows and
  // services, which it refers to.
  LivePreviewView& makePreview(ContentView& window) {
    preview_ = std::make_unique<LivePreviewView>(
        window.storedSettings(), window.overlayController(), window.libraryController(),
        LiveDataServices{window.weatherService(), window.nowPlayingService(), window.rssFeedService()},
        makePreviewEffectImitation(), std::make_unique<PlainPreviewBarPainter>(), [] { return 1000.25; });
    preview_->resize(640, 360);
    return *preview_;
  }
  void TearDown() override { preview_.reset(); }

  std::unique_ptr<LivePreviewView> preview_;
};

TEST_F(PreviewImitationTimerTest, TheWindowsImitationRunsTheTimerOnlyForAnimatedEffects) {
  ContentView& window = makeWindow();
  LivePreviewView& preview = makePreview(window);
  preview.show();
  struct Case {
    const char* effect;
    bool runs;
    std::chrono::milliseconds interval;
  };
  // "Snow" with a capital letter gets no timer while "snow" does, so effect names are matched with
  // case taken into account.
  const Case cases[] = {{"none", false, 0ms},
                        {"noir", false, 0ms},
                        {"anaglyph3D", false, 0ms},
                        {"Snow", false, 0ms},
                        {"snow", true, LivePreviewView::kShortestRepaintInterval},
                        {"dreamSequence", true, LivePreviewView::kShortestRepaintInterval},
                        {"securityCam", true, 1000ms}};
  for (const Case& c : cases) {
    // The check follows the write directly, so the timer must react within setString.
    suite_->setString(Key::videoEffect, QString::fromLatin1(c.effect));
    EXPECT_EQ(preview.repaintTimer().isActive(), c.runs) << c.effect;
    if (c.runs) {
      EXPECT_EQ(preview.repaintTimer().intervalAsDuration(), c.interval) << c.effect;
    }
  }
  // With the effect preview switched off the imitation is handed "none": no timer even for an animated effect.
  suite_->setString(Key::videoEffect, QStringLiteral("vhs"));
  ASSERT_TRUE(preview.repaintTimer().isActive());
  // The effect-preview switch lives in the standard store, not the suite store that holds the
  // effect.
  standard_->setBool(StandardDefaultsKey::showEffectPreview, false);
  EXPECT_FALSE(preview.repaintTimer().isActive());
}

TEST_F(PreviewImitationTimerTest, ThePreviewShowsTheImitationInThePicturesPlace) {
  ContentView& window = makeWindow();
  LivePreviewView& preview = makePreview(window);
  preview.show();
  suite_->setString(Key::videoEffect, QStringLiteral("none"));
  const QImage plain = preview.grab().toImage();
  suite_->setString(Key::videoEffect, QStringLiteral("nightOps"));
  const QImage night = preview.grab().toImage();
  // A red, darkened picture: in the middle red dominates, where the plain picture is not red.
  const QRgb middle = night.pixel(night.width() / 2, night.height() / 2);
  // At the centre, red must be more than three times green.
  EXPECT_GT(qRed(middle), 3 * qGreen(middle));
  EXPECT_NE(plain.pixel(plain.width() / 2, plain.height() / 2), middle);
}

}  // namespace
}  // namespace vidlark::mainwindow
