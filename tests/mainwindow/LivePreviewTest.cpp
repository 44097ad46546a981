/*
 * Tests the live preview in two layers. The pure layout, bar-text, poster and corner-button
 * helpers are driven by hand-built LivePreviewInputs at 640 by 360. LivePreviewView widgets are
 * built on the MainWindowTest fixture's window. The widget tests change stored settings through
 * suite_ and standard_, then read the view's inputs, layout, corner buttons and its single repaint
 * timer, which the view keeps in step with those settings. EagerImitation replaces the effect
 * imitation so a test can count applied frames and ask for an interval faster than the view
 * allows.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <map>

#include "mainwindow/LivePreviewPainter.h"
#include "mainwindow/LivePreviewView.h"
#include "mainwindow/MockZoomBackground.h"
#include "mainwindow/PlacementGlyph.h"
#include "mainwindow/PreviewBarText.h"
#include "mainwindow/PreviewLayout.h"
#include "overlay/OverlayController.h"
#include "settings/SharedSettingsKey.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::mainwindow {
namespace {

namespace Key = SharedSettingsKey;
using vidlark::test::waitUntil;

// Layout values are plain arithmetic on the frame size, so they match the hand-worked products to
// within rounding.
constexpr double kTolerance = 1e-9;
const QSizeF kPreview(640, 360);

// The image is premultiplied ARGB filled with one colour, so any pixel sampled from the drawn
// image shows that colour.
QImage solidImage(int width, int height, QColor color = Qt::red) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

// The default 100 by 50 image is 2:1, and the tests rely on that: a 204.8 wide box is 102.4 high.
LivePreviewInputs withImage(OverlayPlacement placement, QSize imageSize = QSize(100, 50)) {
  LivePreviewInputs in;
  in.overlayImage = solidImage(imageSize.width(), imageSize.height());
  in.placement = placement;
  return in;
}

TEST(PreviewLayoutTest, SizesAt640By360FollowThePreviewsFractions) {
  LivePreviewInputs in = withImage(OverlayPlacement::bottomRight);
  in.lowerThirdEnabled = true;
  in.safeAreaEnabled = true;
  const PreviewLayout l = layoutPreview(in, kPreview);
  ASSERT_TRUE(l.floatingImage);
  EXPECT_NEAR(l.floatingImage->box.width(), 204.8, kTolerance);
  EXPECT_NEAR(l.floatingImage->radius, 5.0, kTolerance);
  EXPECT_NEAR(l.floatingImage->borderWidth, 2.4576, kTolerance);
  EXPECT_NEAR(l.margin, 12.0, kTolerance);
  EXPECT_NEAR(l.barHeight, 41.4, kTolerance);
  EXPECT_NEAR(l.topSafe, 18.0, kTolerance);
  EXPECT_NEAR(l.bottomSafe, 18.0, kTolerance);
  ASSERT_TRUE(l.shade && l.barBlock && l.bar);
  EXPECT_NEAR(l.shade->height(), 4.968, kTolerance);
  EXPECT_NEAR(l.shade->bottom(), 360.0, kTolerance);
  EXPECT_NEAR(l.barBlock->top(), 360.0 - 59.4, kTolerance) << "the fill covers the bar and the safe band";
  EXPECT_NEAR(l.bar->height(), 41.4, kTolerance);
  EXPECT_NEAR(l.bar->top(), l.barBlock->top(), kTolerance) << "the text stands in the block's top barH";

  // The camera box is 0.26 * 640 = 166.4 wide at 16:9, so 93.6 high. It is inset 8 from the right
  // and sits 8 above the bar block of 41.4 + 18 = 59.4.
  in.isVideoSelected = true;
  in.videoCameraPiPEnabled = true;
  const PreviewLayout video = layoutPreview(in, kPreview);
  ASSERT_TRUE(video.cameraBox);
  EXPECT_NEAR(video.cameraBox->width(), 166.4, kTolerance);
  EXPECT_NEAR(video.cameraBox->height(), 93.6, kTolerance);
  EXPECT_NEAR(video.cameraBox->right(), 640.0 - 8, kTolerance);
  EXPECT_NEAR(video.cameraBox->bottom(), 360.0 - 8 - 59.4, kTolerance);
  EXPECT_FALSE(video.floatingImage) << "no floating image over a video, even with one loaded";
}

// The tops add up the insets: the margin of 12, plus the top safe band of 18 whenever safe is on.
// At the bottom, the 41.4 bar counts only when the bar is on, and the bottom band of 18 only when
// both are on.
TEST(PreviewLayoutTest, FloatingImageStandsInsideItsCornersInsets) {
  struct Case {
    OverlayPlacement corner;
    bool bar;
    bool safe;
    double left;
    double top;  // the box's top edge; the image is 2:1, so the box is 102.4 high
  };
  const double h = 102.4;
  const Case cases[] = {
      {OverlayPlacement::topLeft, false, false, 12, 12},
      {OverlayPlacement::topLeft, false, true, 12, 30},  // safe band at the top even without the bar
      {OverlayPlacement::topRight, true, true, 640 - 12 - 204.8, 30},
      {OverlayPlacement::bottomLeft, false, true, 12, 360 - 12 - h},  // no bottom band without the bar
      {OverlayPlacement::bottomRight, true, false, 640 - 12 - 204.8, 360 - 12 - 41.4 - h},
      {OverlayPlacement::bottomRight, true, true, 640 - 12 - 204.8, 360 - 12 - 41.4 - 18 - h},
  };
  for (const Case& c : cases) {
    LivePreviewInputs in = withImage(c.corner);
    in.lowerThirdEnabled = c.bar;
    in.safeAreaEnabled = c.safe;
    const PreviewLayout l = layoutPreview(in, kPreview);
    ASSERT_TRUE(l.floatingImage);
    EXPECT_NEAR(l.floatingImage->box.left(), c.left, kTolerance) << rawValue(c.corner);
    EXPECT_NEAR(l.floatingImage->box.top(), c.top, kTolerance) << rawValue(c.corner) << c.bar << c.safe;
    EXPECT_NEAR(l.floatingImage->box.height(), h, kTolerance);
  }
}

// A 1:8 image at 204.8 wide would be 1638.4 high. So the box height is capped at 360 - 2 * 12 =
// 336 while the box width stays 204.8, and the drawn image narrows to 336 / 8 = 42, centred in the
// box.
TEST(PreviewLayoutTest, TallImageTakesTheRoomLeftAndStandsCentredInItsBox) {
  LivePreviewInputs in = withImage(OverlayPlacement::topLeft, QSize(50, 400));
  const PreviewLayout l = layoutPreview(in, kPreview);
  ASSERT_TRUE(l.floatingImage);
  EXPECT_NEAR(l.floatingImage->box.height(), 360 - 24, kTolerance);
  EXPECT_NEAR(l.floatingImage->box.width(), 204.8, kTolerance);
  EXPECT_NEAR(l.floatingImage->image.width(), 336.0 / 8, kTolerance);
  EXPECT_NEAR(l.floatingImage->image.center().x(), l.floatingImage->box.center().x(), kTolerance);
}

// In full screen the corner is ignored. The box is centred at x 320 and halfway down the space
// above the 59.4 bar block, at (360 - 59.4) / 2 = 150.3, and the fancy tilt is dropped.
TEST(PreviewLayoutTest, BlownUpImageIsCentredAboveTheBarWithoutTilt) {
  LivePreviewInputs in = withImage(OverlayPlacement::topLeft, QSize(160, 90));
  in.widthFraction = 0.8;
  in.isFullScreen = true;
  in.fancyModeEnabled = true;
  in.lowerThirdEnabled = true;
  in.safeAreaEnabled = true;
  const PreviewLayout l = layoutPreview(in, kPreview);
  ASSERT_TRUE(l.floatingImage);
  EXPECT_NEAR(l.floatingImage->box.center().x(), 320, kTolerance) << "no corner margins";
  EXPECT_NEAR(l.floatingImage->box.center().y(), (360 - 59.4) / 2, kTolerance);
  EXPECT_EQ(l.floatingImage->tiltDegrees, 0);
}

// Left corners tilt by +8 and right corners by -8. tiltTransform is checked by mapping the box
// corners and comparing the lengths of the two vertical edges.
TEST(PreviewLayoutTest, FancyModeTiltsTowardTheMiddleFromEachCorner) {
  const std::map<OverlayPlacement, double> expected = {{OverlayPlacement::topLeft, 8},
                                                       {OverlayPlacement::bottomLeft, 8},
                                                       {OverlayPlacement::topRight, -8},
                                                       {OverlayPlacement::bottomRight, -8}};
  for (const auto& [corner, degrees] : expected) {
    LivePreviewInputs in = withImage(corner);
    in.fancyModeEnabled = true;
    const PreviewLayout l = layoutPreview(in, kPreview);
    ASSERT_TRUE(l.floatingImage);
    EXPECT_EQ(l.floatingImage->tiltDegrees, degrees) << rawValue(corner);

    // The side toward the picture's centre is the one turned away: it comes out shorter.
    const QRectF box = l.floatingImage->box;
    const QTransform tilt = tiltTransform(box, degrees);
    const double leftEdge = QLineF(tilt.map(box.topLeft()), tilt.map(box.bottomLeft())).length();
    const double rightEdge = QLineF(tilt.map(box.topRight()), tilt.map(box.bottomRight())).length();
    if (degrees > 0) {
      EXPECT_LT(rightEdge, leftEdge) << rawValue(corner);
    } else {
      EXPECT_LT(leftEdge, rightEdge) << rawValue(corner);
    }
    EXPECT_NEAR(tilt.map(box.center()).x(), box.center().x(), 1e-6) << "turned about its centre";

    in.fancyModeEnabled = false;
    EXPECT_EQ(layoutPreview(in, kPreview).floatingImage->tiltDegrees, 0) << "plain images stand straight";
  }
}

// The decorations follow the 204.8 by 102.4 box. The reflection starts 4 below it at 0.6 of its
// height, and the glow is 12 wider on each side. The highlight is inset 1.5, and the shadow has
// radius 0.05 * 204.8 = 10.24 and drops 0.03 * 204.8 = 6.144.
TEST(PreviewLayoutTest, FancyModeDecorationsHangWhereTheyBelong) {
  LivePreviewInputs in = withImage(OverlayPlacement::topLeft);
  in.fancyModeEnabled = true;
  const FloatingImageLayout f = *layoutPreview(in, kPreview).floatingImage;
  EXPECT_NEAR(f.reflection.top(), f.box.bottom() + 4, kTolerance);
  EXPECT_NEAR(f.reflection.height(), 0.6 * 102.4, kTolerance);
  EXPECT_NEAR(f.glow.width(), 204.8 + 24, kTolerance);
  EXPECT_NEAR(f.glow.center().x(), f.box.center().x(), kTolerance);
  EXPECT_NEAR(f.highlight.left(), f.box.left() + 1.5, kTolerance);
  EXPECT_NEAR(f.shadowRadius, 0.05 * 204.8, kTolerance);
  EXPECT_NEAR(f.shadowOffsetY, 0.03 * 204.8, kTolerance);
}

TEST(PreviewLayoutTest, NoFloatingImageWithoutAUsableImage) {
  struct Case {
    const char* what;
    LivePreviewInputs inputs;
  };
  // Each case breaks one condition for a floating image: the image is null, the image is zero
  // wide, it is switched off, widthFraction is 0, or a video is selected.
  LivePreviewInputs none;
  LivePreviewInputs zeroWide = withImage(OverlayPlacement::topLeft);
  zeroWide.overlayImage = QImage(0, 10, QImage::Format_ARGB32);
  LivePreviewInputs hidden = withImage(OverlayPlacement::topLeft);
  hidden.overlayImageEnabled = false;
  LivePreviewInputs noWidth = withImage(OverlayPlacement::topLeft);
  noWidth.widthFraction = 0;
  LivePreviewInputs video = withImage(OverlayPlacement::topLeft);
  video.isVideoSelected = true;
  for (const Case& c : {Case{"no image", none}, Case{"zero-sized image", zeroWide}, Case{"switched off", hidden},
                        Case{"no width", noWidth}, Case{"video selected", video}}) {
    EXPECT_FALSE(layoutPreview(c.inputs, kPreview).floatingImage) << c.what;
  }
  EXPECT_FALSE(layoutPreview(video, kPreview).cameraBox) << "the camera box needs its switch";
}

TEST(PreviewLayoutTest, CameraBoxFollowsItsStoredCornerAndInsets) {
  struct Case {
    const char* raw;
    double left;
    double top;
  };
  // The stored raw string picks the corner, and a string naming no corner lands bottom right. Tops
  // add the 18 top band to the 8 inset; bottoms clear 8 plus the 59.4 bar block.
  const Case cases[] = {
      {"topLeft", 8, 8 + 18},
      {"topRight", 640 - 8 - 166.4, 8 + 18},
      {"bottomLeft", 8, 360 - 8 - 59.4 - 93.6},
      {"bottomRight", 640 - 8 - 166.4, 360 - 8 - 59.4 - 93.6},
      {"middle", 640 - 8 - 166.4, 360 - 8 - 59.4 - 93.6},  // names no corner
  };
  for (const Case& c : cases) {
    LivePreviewInputs in;
    in.isVideoSelected = true;
    in.videoCameraPiPEnabled = true;
    in.videoCameraPiPPlacementRaw = QString::fromLatin1(c.raw);
    in.lowerThirdEnabled = true;
    in.safeAreaEnabled = true;
    const PreviewLayout l = layoutPreview(in, kPreview);
    ASSERT_TRUE(l.cameraBox) << c.raw;
    EXPECT_NEAR(l.cameraBox->left(), c.left, kTolerance) << c.raw;
    EXPECT_NEAR(l.cameraBox->top(), c.top, kTolerance) << c.raw;
  }
}

// Slots are 34 by 22 and sit 6 in from the sides. The top slots start at 18 + 6 = 24, and the
// bottom slots end 59.4 + 6 = 65.4 above the bottom edge.
TEST(PreviewLayoutTest, CornerSlotsClearTheBandsAndTheBar) {
  LivePreviewInputs in;
  in.lowerThirdEnabled = true;
  in.safeAreaEnabled = true;
  const PreviewLayout l = layoutPreview(in, kPreview);
  const auto slot = [&](OverlayPlacement p) { return l.cornerSlots[static_cast<std::size_t>(p)]; };
  EXPECT_NEAR(slot(OverlayPlacement::topLeft).top(), 24, kTolerance);
  EXPECT_NEAR(slot(OverlayPlacement::topLeft).left(), 6, kTolerance);
  EXPECT_NEAR(slot(OverlayPlacement::topRight).right(), 640 - 6, kTolerance);
  EXPECT_NEAR(360 - slot(OverlayPlacement::bottomLeft).bottom(), 65.4, kTolerance);
  EXPECT_NEAR(slot(OverlayPlacement::bottomRight).width(), 34, kTolerance);
  EXPECT_NEAR(slot(OverlayPlacement::bottomRight).height(), 22, kTolerance);
}

TEST(PreviewBarTextTest, FirstSourceThatAppliesWins) {
  struct Case {
    const char* what;
    BarTextSources sources;
    const char* expected;
  };
  const QString title = QStringLiteral("Title");
  const QString feed = QStringLiteral("Feed");
  const QString track = QStringLiteral("Track");
  const QString weather = QStringLiteral("Sunny");
  const QString typed = QStringLiteral("Typed");
  // Each source's switch is followed by its text, in the order title, feed, track, weather, then
  // the typed text. An empty title falls through to the next source, but a feed or weather
  // switched on with empty text gives an empty bar.
  const Case cases[] = {
      {"everything on", {true, title, true, feed, true, track, true, weather, typed}, "Title"},
      {"empty title falls through", {true, {}, true, feed, true, track, true, weather, typed}, "Feed"},
      {"title off", {false, title, false, feed, true, track, true, weather, typed}, "Track"},
      {"weather alone", {false, title, false, feed, false, track, true, weather, typed}, "Sunny"},
      {"nothing live", {false, title, false, feed, false, track, false, weather, typed}, "Typed"},
      {"feed on but empty shows nothing", {false, title, true, {}, true, track, true, weather, typed}, ""},
      {"weather on but empty shows nothing", {false, title, false, feed, false, track, true, {}, typed}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(previewBarText(c.sources), QString::fromLatin1(c.expected)) << c.what;
  }
}

TEST(PreviewPosterTest, PlaceholderLoadingNullAndZeroSizedThumbnailsAreNoPoster) {
  using Thumbnail = library::OverlayLibraryController::Thumbnail;
  const QImage poster = solidImage(64, 36, Qt::blue);
  struct Case {
    const char* what;
    Thumbnail thumbnail;
    bool isPoster;
  };
  // The cases accept a sized image with both flags clear. They reject a set first flag, a set
  // second flag with no image, a null image and a zero-wide image.
  const Case cases[] = {
      {"poster", Thumbnail{poster, false, false, {}}, true},
      {"placeholder", Thumbnail{poster, true, false, QStringLiteral("Video")}, false},
      {"still loading", Thumbnail{QImage(), false, true, {}}, false},
      {"null", Thumbnail{QImage(), false, false, {}}, false},
      {"zero-sized", Thumbnail{QImage(0, 36, QImage::Format_ARGB32), false, false, {}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!posterFromThumbnail(c.thumbnail).isNull(), c.isPoster) << c.what;
  }
  // A zero-sized poster falls back to the built-in mock background. Comparing cacheKey shows that
  // the very same image is returned.
  LivePreviewInputs in;
  in.poster = QImage(0, 0, QImage::Format_ARGB32);
  EXPECT_EQ(LivePreviewPainter::pictureSource(in).cacheKey(), mockZoomBackground().cacheKey());
  EXPECT_FALSE(mockZoomBackground().isNull()) << "the mock picture is compiled in";
}

// Sets only the input fields the corner-button rule reads, and asks whether corner p gets a
// button.
bool cornerShown(OverlayPlacement p, bool enabled, OverlayPlacement at, bool fullScreen, const char* effect,
                 bool video) {
  LivePreviewInputs in;
  in.overlayImageEnabled = enabled;
  in.placement = at;
  in.isFullScreen = fullScreen;
  in.videoEffectRaw = QString::fromLatin1(effect);
  in.isVideoSelected = video;
  return cornerPlacementButtonShown(p, in);
}

TEST(CornerPlacementTest, ButtonsStepAsideByTheRulesInOrder) {
  using P = OverlayPlacement;
  struct Case {
    P corner;
    bool enabled;
    P at;
    bool fullScreen;
    const char* effect;
    bool video;
    bool shown;
  };
  // A button is hidden on the occupied corner, when the image is off, in full screen and while a
  // video is selected. vhs, securityCam and cableAccess hide only the top-left. Effect names are
  // matched as written, so "VHS" blocks nothing.
  const Case cases[] = {
      {P::topLeft, true, P::bottomRight, false, "none", false, true},
      {P::bottomRight, true, P::bottomRight, false, "none", false, false},  // the occupied corner
      {P::topLeft, false, P::bottomRight, false, "none", false, false},     // image switched off
      {P::topRight, true, P::bottomRight, true, "none", false, false},      // blown up
      {P::bottomLeft, true, P::bottomRight, false, "none", true, false},    // a video is selected
      {P::topLeft, true, P::topRight, false, "vhs", false, false},
      {P::topLeft, true, P::bottomRight, false, "securityCam", false, false},
      {P::topLeft, true, P::bottomRight, false, "cableAccess", false, false},
      {P::bottomLeft, true, P::topRight, false, "vhs", false, true},  // only the top-left is blocked
      {P::topLeft, true, P::bottomRight, false, "noir", false, true},
      {P::topLeft, true, P::bottomRight, false, "VHS", false, true},  // names no effect
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cornerShown(c.corner, c.enabled, c.at, c.fullScreen, c.effect, c.video), c.shown)
        << rawValue(c.corner) << " at " << rawValue(c.at) << " effect " << c.effect;
  }
}

TEST(CornerPlacementTest, GlyphsTurnLightOnlyWhileADarkEffectIsPreviewed) {
  struct Case {
    const char* effect;
    bool preview;
    bool light;
  };
  // Glyphs turn light only for securityCam, noir, oldTV and xray, and only while the effect
  // preview is shown.
  const Case cases[] = {{"securityCam", true, true}, {"securityCam", false, false}, {"noir", true, true},
                        {"oldTV", true, true},       {"xray", true, true},          {"vhs", true, false},
                        {"none", true, false},       {"bogus", true, false}};
  for (const Case& c : cases) {
    LivePreviewInputs in;
    in.videoEffectRaw = QString::fromLatin1(c.effect);
    in.showEffectPreview = c.preview;
    EXPECT_EQ(placementGlyphsLight(in), c.light) << c.effect << c.preview;
  }
  // A light glyph draws a white marker on a faint fill, and a selected glyph keeps the accent
  // marker even when light. The 7 by 7 marker sits 3 in from its corner of the 34 by 22 slot:
  // bottom right gives 34 - 3 - 7 = 24 and 22 - 3 - 7 = 12.
  const PlacementGlyph light{OverlayPlacement::topLeft, false, true};
  const PlacementGlyph::Look look = light.look(Qt::blue, Qt::gray);
  EXPECT_EQ(look.marker, QColor(Qt::white));
  EXPECT_NEAR(look.fill.alphaF(), 0.12, 0.01);
  const PlacementGlyph selected{OverlayPlacement::topLeft, true, true};
  EXPECT_EQ(selected.look(Qt::blue, Qt::gray).marker, QColor(Qt::blue)) << "selected beats light";
  EXPECT_EQ(light.markerRect(QRectF(0, 0, 34, 22)), QRectF(3, 3, 7, 7));
  EXPECT_EQ(PlacementGlyph({OverlayPlacement::bottomRight}).markerRect(QRectF(0, 0, 34, 22)), QRectF(24, 12, 7, 7));
}

// An imitation that animates every effect but "none", as fast as it likes.
class EagerImitation final : public PreviewEffectImitation {
 public:
  // Counts calls and records the effect, so a test can see frames being drawn. The picture is
  // returned unchanged.
  QImage apply(const QImage& picture, const QString& effectRaw, double) override {
    ++calls;
    lastEffect = effectRaw;
    return picture;
  }
  // Asks for 5 ms for any effect but "none". That is below the view's shortest interval, so the
  // tests can see the view clamp it.
  std::optional<std::chrono::milliseconds> repaintInterval(const QString& effectRaw) const override {
    if (effectRaw == QStringLiteral("none")) {
      return std::nullopt;
    }
    return std::chrono::milliseconds(5);
  }
  int calls = 0;
  QString lastEffect;
};

class LivePreviewViewTest : public test::MainWindowTest {
 protected:
  // Builds a view on the window's settings, controllers and live services, with a clock fixed at
  // 1000 s, and sizes it to 640 by 360. views_ owns it, so the returned reference stays valid
  // until TearDown.
  LivePreviewView& makePreview(ContentView& window, std::unique_ptr<PreviewEffectImitation> effects = {}) {
    auto view = std::make_unique<LivePreviewView>(
        window.storedSettings(), window.overlayController(), window.libraryController(),
        LiveDataServices{window.weatherService(), window.nowPlayingService(), window.rssFeedService()},
        std::move(effects), std::make_unique<PlainPreviewBarPainter>(), [] { return 1000.0; });
    view->resize(640, 360);
    views_.push_back(std::move(view));
    return *views_.back();
  }

  // Destroys every view made in the test at its end.
  void TearDown() override { views_.clear(); }

  std::vector<std::unique_ptr<LivePreviewView>> views_;
};

TEST_F(LivePreviewViewTest, ClickingACornerStoresItForTheRendererAndMovesTheButtons) {
  ContentView& window = makeWindow();
  window.overlayController().setPlacement(OverlayPlacement::bottomRight);
  LivePreviewView& preview = makePreview(window);
  preview.show();

  // Lists the corners with visible buttons in allOverlayPlacements order, so whole vectors can be
  // compared.
  const auto shown = [&] {
    std::vector<OverlayPlacement> corners;
    for (const OverlayPlacement p : allOverlayPlacements) {
      if (preview.cornerButton(p).isVisible()) {
        corners.push_back(p);
      }
    }
    return corners;
  };
  using P = OverlayPlacement;
  EXPECT_EQ(shown(), (std::vector<P>{P::topLeft, P::topRight, P::bottomLeft})) << "no image loaded is fine";
  EXPECT_EQ(preview.cornerButton(P::topLeft).toolTip(), QStringLiteral("Top Left"));

  // A click writes the corner to the controller and to the shared settings. The buttons then move,
  // so the newly occupied corner has none.
  QTest::mouseClick(&preview.cornerButton(P::topLeft), Qt::LeftButton);
  EXPECT_EQ(window.overlayController().placement(), P::topLeft);
  EXPECT_EQ(SharedSettings(suite_).overlayPlacement(), P::topLeft) << "what the renderer reads next frame";
  EXPECT_EQ(shown(), (std::vector<P>{P::topRight, P::bottomLeft, P::bottomRight}));

  // The VHS effect moves the image off the top-left (the window's handler) and hides that corner's button.
  window.show();
  // The handler runs within the setter, so the placement has already moved when the next line
  // reads it.
  suite_->setString(Key::videoEffect, QStringLiteral("vhs"));
  EXPECT_EQ(window.overlayController().placement(), P::topRight);
  EXPECT_EQ(shown(), (std::vector<P>{P::bottomLeft, P::bottomRight}));

  // With the image switched off, no corner gets a button.
  suite_->setBool(Key::overlayImageEnabled, false);
  EXPECT_TRUE(shown().empty());
}

// With the bar and safe band on, the buttons match the layout's corner slots. The 0.5 tolerance
// covers widget geometry rounding 65.4 to whole pixels.
TEST_F(LivePreviewViewTest, PreviewButtonsSitAboveTheBarAndUnderTheBand) {
  ContentView& window = makeWindow();
  suite_->setBool(Key::lowerThirdEnabled, true);
  suite_->setBool(Key::lowerThirdGoogleMeetSafeArea, true);
  window.overlayController().setPlacement(OverlayPlacement::topRight);
  LivePreviewView& preview = makePreview(window);
  preview.show();
  const QRect bottom = preview.cornerButton(OverlayPlacement::bottomLeft).geometry();
  EXPECT_EQ(bottom.size(), QSize(34, 22));
  EXPECT_NEAR(360 - (bottom.y() + bottom.height()), 65.4, 0.5);
  EXPECT_EQ(preview.cornerButton(OverlayPlacement::topLeft).geometry().topLeft(), QPoint(6, 24));
}

// The still view gets no imitation, so even oldTV gives it nothing to animate. The eager view's
// timer starts only once it is shown, and runs at the shortest interval, which is at least 1000 /
// 30 = 33 ms. It stops when the effect preview switch is off or the view is hidden, and restarts
// on show.
TEST_F(LivePreviewViewTest, OneTimerRunsOnlyWhileSomethingAnimatesAndNeverAbove30Hz) {
  ContentView& window = makeWindow();
  auto effects = std::make_unique<EagerImitation>();
  EagerImitation& imitation = *effects;
  LivePreviewView& still = makePreview(window);
  still.show();
  suite_->setString(Key::videoEffect, QStringLiteral("oldTV"));
  EXPECT_FALSE(still.repaintTimer().isActive()) << "the pass-through picture never changes";

  LivePreviewView& preview = makePreview(window, std::move(effects));
  EXPECT_FALSE(preview.repaintTimer().isActive()) << "not on screen";
  preview.show();
  ASSERT_TRUE(preview.repaintTimer().isActive());
  EXPECT_EQ(preview.repaintTimer().intervalAsDuration(), LivePreviewView::kShortestRepaintInterval);
  EXPECT_GE(LivePreviewView::kShortestRepaintInterval.count(), 1000 / 30);

  standard_->setBool(StandardDefaultsKey::showEffectPreview, false);
  EXPECT_FALSE(preview.repaintTimer().isActive()) << "the switch hands \"none\" to the imitation";
  standard_->setBool(StandardDefaultsKey::showEffectPreview, true);
  EXPECT_TRUE(preview.repaintTimer().isActive());
  preview.hide();
  EXPECT_FALSE(preview.repaintTimer().isActive());
  preview.show();

  const int before = imitation.calls;
  // The real timer must drive at least two more imitation calls, each with the stored effect.
  ASSERT_TRUE(waitUntil([&] { return imitation.calls >= before + 2; }));
  EXPECT_EQ(imitation.lastEffect, QStringLiteral("oldTV"));
}

// The poster reaches the preview asynchronously, so the test polls previewPicture until it differs
// from the mock background. An item without a poster and clearing the selection both give the
// mock.
TEST_F(LivePreviewViewTest, SelectedVideoShowsItsPosterOnceTheLibraryHasIt) {
  writePicture(QStringLiteral("poster.png"), QSize(320, 180), Qt::blue);
  const library::OverlayLibraryItem withPoster = videoItem(QStringLiteral("Intro"), QStringLiteral("poster.png"));
  const library::OverlayLibraryItem without = videoItem(QStringLiteral("Outro"));
  library_->setItems({withPoster, without});
  ContentView& window = makeWindow();
  LivePreviewView& preview = makePreview(window);
  const qint64 mock = mockZoomBackground().cacheKey();

  library_->setSelectedID(without.id);
  EXPECT_TRUE(preview.inputs().isVideoSelected);
  EXPECT_EQ(preview.previewPicture().cacheKey(), mock) << "the film placeholder is no poster";

  library_->setSelectedID(withPoster.id);
  ASSERT_TRUE(waitUntil([&] { return preview.previewPicture().cacheKey() != mock; }));
  EXPECT_EQ(preview.previewPicture().pixelColor(10, 10), QColor(Qt::blue));

  library_->setSelectedID(std::nullopt);
  EXPECT_EQ(preview.previewPicture().cacheKey(), mock);
}

// With the border off, the box centre is pure red. Each pass checks that the image lands where
// currentLayout puts it, with and without fancy mode. It also checks that the 00FF00 bar fills the
// bottom, the rounded frame corner stays transparent and the picture covers the centre.
TEST_F(LivePreviewViewTest, PaintsThePictureTheImageAndTheBarWhereTheLayoutPutsThem) {
  ContentView& window = makeWindow();
  suite_->setBool(Key::lowerThirdEnabled, true);
  suite_->setString(Key::lowerThirdBarColorHex, QStringLiteral("00FF00"));
  suite_->setBool(Key::overlayBorderEnabled, false);
  window.overlayController().setPlacement(OverlayPlacement::topLeft);
  window.overlayController().setOverlayImage(solidImage(200, 100, Qt::red));
  LivePreviewView& preview = makePreview(window);

  for (const bool fancy : {false, true}) {
    suite_->setBool(Key::fancyModeEnabled, fancy);
    QImage frame(640, 360, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    {
      QPainter painter(&frame);
      // Calls the view's painter straight into an offscreen image with its current inputs, so no
      // widget repaint is needed.
      preview.painter().paint(painter, preview.inputs(), kPreview, 1.0, 0);
    }
    const PreviewLayout l = preview.currentLayout();
    const QPoint image = l.floatingImage->box.center().toPoint();
    EXPECT_EQ(frame.pixelColor(image), QColor(Qt::red)) << "fancy " << fancy;
    EXPECT_EQ(frame.pixelColor(320, 350), QColor(0, 255, 0)) << "bar fill at the bottom";
    EXPECT_EQ(frame.pixelColor(0, 0).alpha(), 0) << "outside the rounded corner";
    EXPECT_EQ(frame.pixelColor(320, 180).alpha(), 255) << "the picture fills the preview";
  }
}

}  // namespace
}  // namespace vidlark::mainwindow

namespace vidlark::mainwindow {
namespace {

// Uses the window's own preview and waits until layout gives it width. Short text stands still, so
// there is no timer. Always-scroll starts the one timer at no less than the shortest interval, and
// freezing the preview stops it.
TEST_F(LivePreviewViewTest, WindowsPreviewRepaintsWhileTheBarScrollsAndStopsWhenItIsFrozen) {
  suite_->setBool(SharedSettingsKey::lowerThirdEnabled, true);
  suite_->setString(SharedSettingsKey::lowerThirdText, QStringLiteral("Short"));
  ContentView& window = makeWindow();
  window.show();
  LivePreviewView& preview = window.livePreview();
  ASSERT_TRUE(waitUntil([&] { return preview.width() > 100; }));
  EXPECT_FALSE(preview.repaintTimer().isActive()) << "short text stands still";

  suite_->setBool(SharedSettingsKey::lowerThirdAlwaysScroll, true);
  EXPECT_TRUE(preview.repaintTimer().isActive()) << "the marquee runs on the preview's one timer";
  EXPECT_GE(preview.repaintTimer().intervalAsDuration(), LivePreviewView::kShortestRepaintInterval);

  suite_->setBool(SharedSettingsKey::lowerThirdPreviewFrozen, true);
  EXPECT_FALSE(preview.repaintTimer().isActive()) << "frozen: the paused message, no animation";
}

}  // namespace
}  // namespace vidlark::mainwindow
