/*
 * Tests the camera feed bar, the elapsed-time and readout formatting, and the approval banner. The
 * fixture drives a real CameraEngine through test doubles: a test capture provider holding one
 * device, an authorization that grants at once, a manual clock, a frame sink that only records
 * that it was given a buffer, and a shared frame buffer opened in a temporary directory. A
 * PerformanceMonitor samples a fake process usage on the same clock. FakeExtension emits its
 * change signals from its setters, so the bar and banner react before the setter returns. Each
 * test acts through the bar's buttons or the fakes, then reads back labels, colours and the fade
 * animation.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>

#include <atomic>
#include <mutex>

#include "camera/CameraEngine.h"
#include "camera/PerformanceMonitor.h"
#include "mainwindow/ApprovalBanner.h"
#include "mainwindow/CameraFeedBar.h"
#include "mainwindow/ExtensionActivation.h"
#include "mainwindow/FormatElapsed.h"
#include "platform/desktop/Symbols.h"
#include "shared/FrameBridge.h"
#include "testing/media/TestCaptureDeviceProvider.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"

namespace vidlark::mainwindow {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

TEST(FormatElapsedTest, MinutesBelowAnHourHoursFromThenOn) {
  struct Case {
    qint64 seconds;
    const char* text;
  };
  // Below an hour the format is m:ss with unpadded minutes, so 61 gives "1:01". From 3600 on it is
  // h:mm:ss, so 3661 gives "1:01:01". A negative count such as -5 gives "0:00".
  const Case cases[] = {{0, "0:00"},       {9, "0:09"},       {61, "1:01"},        {3599, "59:59"},
                        {3600, "1:00:00"}, {3661, "1:01:01"}, {36000, "10:00:00"}, {-5, "0:00"}};
  for (const Case& c : cases) {
    EXPECT_EQ(formatElapsed(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
  }
}

TEST(CameraFeedBarReadoutTest, RoundsEachFigureToAWholeNumber) {
  // Each figure is rounded to the nearest whole number: 29.6 becomes 30, 12.4 becomes 12, 245.4
  // becomes 245. Zero in every figure still prints every unit.
  EXPECT_EQ(CameraFeedBar::readoutText(29.6, 12.4, 245.4), QString::fromUtf8("30 fps · 12% CPU · 245 MB"));
  EXPECT_EQ(CameraFeedBar::readoutText(0, 0, 0), QString::fromUtf8("0 fps · 0% CPU · 0 MB"));
}

// Supplies fixed process figures to the monitor. Tests set cpu (seconds of CPU time used) and
// bytes directly before calling sample().
class FakeUsage final : public ProcessUsage {
 public:
  double cpuTimeSeconds() const override { return cpu; }
  std::optional<std::uint64_t> residentBytes() const override { return bytes; }
  double cpu = 0;
  std::uint64_t bytes = 0;
};

// Accepts and drops every frame. It remembers only whether a frame buffer was handed over, and
// always reports generation 0.
class NullFrameSink final : public CameraFrameSink {
 public:
  bool hasFrameBuffer() const override { return hasBuffer; }
  void setFrameBuffer(SharedFrameBuffer) override { hasBuffer = true; }
  void setVideoSource(std::weak_ptr<VideoFrameSource>) override {}
  void setFramePublishedHandler(std::function<void()>) override {}
  void submit(media::VideoFrame) override {}
  std::uint64_t generation() const override { return 0; }
  std::atomic<bool> hasBuffer{false};
};

class GrantedAuthorization final : public media::CameraAuthorization {
 public:
  media::CameraAuthorizationStatus status() override { return media::CameraAuthorizationStatus::authorized; }
  // Calls back at once on the caller's thread, so starting the engine never waits for a permission
  // answer.
  void requestAccess(std::function<void()> answered) override { answered(); }
};

class FakeExtension final : public ExtensionActivation {
 public:
  bool isAwaitingApproval() const override { return awaiting; }
  // Counts the call and clears any failure through setFailure, so failureReasonChanged fires just
  // as it would after a successful retry.
  void activate() override {
    ++activations;
    setFailure(std::nullopt);
  }
  void openSystemSettings() override { ++settingsOpened; }
  std::optional<QString> failureReason() const override { return failure; }
  std::optional<QString> cameraDeviceProblem() const override { return problem; }
  // Each setter stores the value before emitting, so a handler that queries the extension during
  // the signal sees the new state.
  void setAwaiting(bool value) {
    awaiting = value;
    emit isAwaitingApprovalChanged(value);
  }
  void setFailure(std::optional<QString> reason) {
    failure = std::move(reason);
    emit failureReasonChanged();
  }
  void setProblem(std::optional<QString> text) {
    problem = std::move(text);
    emit cameraDeviceProblemChanged();
  }
  bool awaiting = false;
  std::optional<QString> failure;
  std::optional<QString> problem;
  int activations = 0;
  int settingsOpened = 0;
};

class CameraFeedBarTest : public ::testing::Test {
 protected:
  // The members used here are declared before engine, monitor and bar, so they are already built
  // when this body runs. The engine gets an empty selected-camera ID and opens its shared buffer
  // inside the temporary directory.
  CameraFeedBarTest() {
    CameraEngine::Dependencies dependencies;
    dependencies.devices = provider;
    dependencies.authorization = std::make_shared<GrantedAuthorization>();
    dependencies.clock = clock;
    dependencies.frames = std::make_shared<NullFrameSink>();
    dependencies.selectedCameraUniqueID = [] { return std::string(); };
    dependencies.openFrameBuffer = [this] { return FrameBridge::openSharedBuffer(dir.path(), true); };
    engine = std::make_unique<CameraEngine>(std::move(dependencies));
    monitor = std::make_unique<PerformanceMonitor>(clock, usage);
    // The bar is given references to the engine and the monitor. It is declared after them, so it
    // is destroyed first.
    bar = std::make_unique<CameraFeedBar>(*engine, *monitor, &extension);
  }

  test::TempDir dir;
  std::shared_ptr<media::TestCaptureDeviceProvider> provider = std::make_shared<media::TestCaptureDeviceProvider>(
      std::vector<media::CaptureDevice>{media::TestCaptureDeviceProvider::testDevice("a", "Desk")});
  // The manual clock starts at 10 s and moves only when advance() is called.
  std::shared_ptr<dispatch::ManualClock> clock = std::make_shared<dispatch::ManualClock>(10s);
  std::shared_ptr<FakeUsage> usage = std::make_shared<FakeUsage>();
  FakeExtension extension;
  std::unique_ptr<CameraEngine> engine;
  std::unique_ptr<PerformanceMonitor> monitor;
  std::unique_ptr<CameraFeedBar> bar;
};

TEST_F(CameraFeedBarTest, FollowsTheEngineFromStoppedToRunningAndBack) {
  // The bar's resting window colour, taken before any state change; the background must fade back
  // to exactly this once the feed stops.
  const QColor material = bar->palette().color(QPalette::Window);
  const QColor green(52, 199, 89);
  EXPECT_EQ(bar->feedButton()->text(), "Start Camera Feed");
  EXPECT_EQ(bar->statusLabel()->text(), "Stopped");
  EXPECT_TRUE(bar->elapsedLabel()->isHidden());
  EXPECT_TRUE(bar->errorLabel()->isHidden());
  EXPECT_EQ(bar->backgroundColor(), material);

  bar->feedButton()->click();
  // The bar changes only when the engine reports back.
  ASSERT_TRUE(waitUntil([&] { return engine->isRunning(); }));
  EXPECT_EQ(bar->feedButton()->text(), "Stop Camera Feed");
  EXPECT_EQ(bar->statusLabel()->text(), "Running");
  EXPECT_FALSE(bar->elapsedLabel()->isHidden());
  EXPECT_EQ(bar->elapsedLabel()->text(), "0:00");
  // The green fades in over 0.2 s, slowly at both ends.
  QVariantAnimation* fade = bar->transition();
  EXPECT_EQ(fade->duration(), 200);
  // At 20 ms of a 200 ms fade (10% of the time), an ease-in-out curve has covered less than 1/20
  // of the red distance, whereas a linear one would have covered 1/10. At 100 ms the colour should
  // sit at the midpoint, within 3 per channel.
  fade->setCurrentTime(20);
  const QColor early = bar->backgroundColor();
  fade->setCurrentTime(100);
  const QColor half = bar->backgroundColor();
  EXPECT_LT(std::abs(early.red() - material.red()), std::abs(material.red() - green.red()) / 20);
  EXPECT_NEAR(half.red(), (material.red() + green.red()) / 2, 3);
  EXPECT_NEAR(half.blue(), (material.blue() + green.blue()) / 2, 3);
  fade->setCurrentTime(200);
  EXPECT_EQ(bar->backgroundColor(), green);

  bar->feedButton()->click();
  // Stopping takes effect before click() returns, so no wait is needed here, unlike the start.
  EXPECT_FALSE(engine->isRunning());
  EXPECT_EQ(bar->feedButton()->text(), "Start Camera Feed");
  EXPECT_EQ(bar->statusLabel()->text(), "Stopped");
  EXPECT_TRUE(bar->elapsedLabel()->isHidden());
  // The fade back to the resting colour has started. Jumping to its 200 ms end should leave
  // exactly that colour.
  EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
  fade->setCurrentTime(200);
  EXPECT_EQ(bar->backgroundColor(), material);
}

TEST_F(CameraFeedBarTest, ACameraDeviceThatCouldNotBeSetUpIsNamedWithARetry) {
  EXPECT_TRUE(bar->cameraDeviceErrorLabel()->isHidden());
  EXPECT_TRUE(bar->retryButton()->isHidden());

  // The text contains tags. Later checks show it word for word, which works because the bar's
  // labels use plain text.
  extension.setFailure(QString::fromUtf8("pkexec is not installed <b>here</b>."));
  EXPECT_FALSE(bar->cameraDeviceErrorLabel()->isHidden());
  EXPECT_EQ(bar->cameraDeviceErrorLabel()->text(),
            QString::fromUtf8("The Vidlark camera is not set up: pkexec is not installed <b>here</b>."));
  EXPECT_FALSE(bar->retryButton()->isHidden());
  EXPECT_EQ(bar->retryButton()->text(), "Try Again");
  // The engine's error label and the camera device label are separate, so an extension failure
  // leaves the engine's label hidden.
  EXPECT_TRUE(bar->errorLabel()->isHidden());  // the engine's own line is apart

  bar->retryButton()->click();
  EXPECT_EQ(extension.activations, 1);
  // The fake's activate clears the failure, and the resulting signal hides both the label and the
  // retry button.
  EXPECT_TRUE(bar->cameraDeviceErrorLabel()->isHidden());
  EXPECT_TRUE(bar->retryButton()->isHidden());
}

TEST_F(CameraFeedBarTest, ADeviceThatTakesNoFramesIsExplainedInTheExtensionsWordsWithoutARetry) {
  // A device problem alone shows the extension's text unchanged and no retry button.
  const QString problem = QStringLiteral("The camera device /dev/video4 (\"Vidlark\") takes no video from Vidlark.");
  extension.setProblem(problem);
  EXPECT_FALSE(bar->cameraDeviceErrorLabel()->isHidden());
  EXPECT_EQ(bar->cameraDeviceErrorLabel()->text(), problem);
  EXPECT_TRUE(bar->retryButton()->isHidden()) << "setting the device up again would change nothing";

  // A failed set-up says more and offers the retry; once it is mended the device's own problem shows again.
  extension.setFailure(QStringLiteral("The camera device set-up was not approved."));
  EXPECT_EQ(bar->cameraDeviceErrorLabel()->text(),
            QStringLiteral("The Vidlark camera is not set up: The camera device set-up was not approved."));
  EXPECT_FALSE(bar->retryButton()->isHidden());
  extension.setFailure(std::nullopt);
  // Once the failure is cleared, the label falls back to the device problem that is still set.
  EXPECT_EQ(bar->cameraDeviceErrorLabel()->text(), problem);

  extension.setProblem(std::nullopt);
  // With neither a failure nor a problem, both widgets hide.
  EXPECT_TRUE(bar->cameraDeviceErrorLabel()->isHidden());
  EXPECT_TRUE(bar->retryButton()->isHidden());
}

TEST_F(CameraFeedBarTest, OutsideTextIsNeverReadAsMarkup) {
  // findChildren searches recursively, so every label under the bar is checked, including any that
  // are hidden.
  for (QLabel* label : bar->findChildren<QLabel*>()) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  }
}

TEST_F(CameraFeedBarTest, AFailedStartShowsTheEnginesMessageUntilTheNextGoodStart) {
  // An empty device list makes the start fail; the test waits until the engine has recorded an
  // error.
  provider->setDevices({});
  bar->feedButton()->click();
  ASSERT_TRUE(waitUntil([&] { return engine->lastError().has_value(); }));
  EXPECT_FALSE(bar->errorLabel()->isHidden());
  EXPECT_EQ(bar->errorLabel()->text(), *engine->lastError());
  EXPECT_FALSE(bar->errorLabel()->text().isEmpty());
  EXPECT_EQ(bar->statusLabel()->text(), "Stopped");

  provider->setDevices({media::TestCaptureDeviceProvider::testDevice("a", "Desk")});
  // A start that succeeds with a device present hides the earlier error.
  bar->feedButton()->click();
  ASSERT_TRUE(waitUntil([&] { return engine->isRunning(); }));
  EXPECT_TRUE(bar->errorLabel()->isHidden());
  // Stops the feed again before the fixture is torn down.
  bar->feedButton()->click();
}

TEST_F(CameraFeedBarTest, ReadoutFollowsTheMonitorsSamplesWhileStopped) {
  monitor->start();
  // 296 frames over the 10 s advanced below give 29.6 fps, which shows as 30. CPU time of 1.24 s
  // over 10 s is 12.4%, which shows as 12. 245.4 × 1024 × 1024 bytes shows as 245 MB.
  for (int i = 0; i < 296; ++i) {
    monitor->recordFrame();
  }
  clock->advance(10s);
  usage->cpu = 1.24;
  usage->bytes = static_cast<std::uint64_t>(245.4 * 1024 * 1024);
  monitor->sample();
  EXPECT_EQ(bar->readoutLabel()->text(), QString::fromUtf8("30 fps · 12% CPU · 245 MB"));
}

TEST(ApprovalBannerTest, ShownOnlyWhileAwaitingApprovalAndItsButtonOpensTheSetUp) {
  FakeExtension extension;
  ApprovalBanner banner(extension);
  // The banner starts hidden while the extension is not awaiting approval, then follows
  // isAwaitingApprovalChanged.
  EXPECT_TRUE(banner.isHidden());
  extension.setAwaiting(true);
  EXPECT_FALSE(banner.isHidden());
  EXPECT_EQ(banner.setUpButton()->text(), "Set Up Camera Device");
  banner.setUpButton()->click();
  EXPECT_EQ(extension.settingsOpened, 1);
  extension.setAwaiting(false);
  EXPECT_TRUE(banner.isHidden());

  // The flag is set without a signal. A banner built now is still visible, so the banner reads the
  // current state when it is constructed.
  extension.awaiting = true;
  ApprovalBanner second(extension);
  EXPECT_FALSE(second.isHidden());
}

TEST(ApprovalBannerTest, OurOwnYellowSymbolAndASubheadlineTitle) {
  FakeExtension extension;
  ApprovalBanner banner(extension);
  // The label's pixmap must equal the symbol drawn at the same size in the same yellow; converting
  // to one pixel format makes the comparison exact.
  const QImage shown = banner.symbolLabel()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  const QColor yellow(255, 204, 0);
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown, desktop::symbolImage("exclamationmark.triangle.fill", shown.size(), yellow)
                       .convertToFormat(QImage::Format_ARGB32));
  // The symbol, large: a yellow triangle with the exclamation mark cut out of it.
  const QImage symbol = desktop::symbolImage("exclamationmark.triangle.fill", QSize(96, 96), yellow)
                            .convertToFormat(QImage::Format_ARGB32);
  // Sample points on the 96×96 symbol: (48,78) lies in solid yellow near the triangle's base;
  // (48,44) and (48,68) lie in the cut-out mark; (6,10) lies in the corner outside the triangle.
  const QColor base = symbol.pixelColor(48, 78);
  EXPECT_EQ(base.alpha(), 255);
  EXPECT_EQ(base.rgb(), yellow.rgb());
  EXPECT_EQ(symbol.pixelColor(48, 44).alpha(), 0);  // the mark's bar
  EXPECT_EQ(symbol.pixelColor(48, 68).alpha(), 0);  // its dot
  EXPECT_EQ(symbol.pixelColor(6, 10).alpha(), 0);   // outside the triangle

  const QFont body;
  // The title is 11/13 of the default body size; for example, a 13 pt body gives an 11 pt title,
  // within 0.01.
  EXPECT_NEAR(banner.titleLabel()->font().pointSizeF(), body.pointSizeF() * 11 / 13, 0.01);
  EXPECT_TRUE(banner.titleLabel()->font().bold());
  for (QLabel* label : banner.findChildren<QLabel*>()) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  }
}

}  // namespace
}  // namespace vidlark::mainwindow
