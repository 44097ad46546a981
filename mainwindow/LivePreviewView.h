#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "library/OverlayLibraryController.h"
#include "mainwindow/LivePreviewInputs.h"
#include "mainwindow/LivePreviewPainter.h"
#include "mainwindow/PreviewLayout.h"

namespace vidlark {
class OverlayController;
namespace lowerthird {
class NowPlayingService;
class RSSFeedService;
class WeatherService;
}  // namespace lowerthird
}  // namespace vidlark

namespace vidlark::mainwindow {

class CornerPlacementButton;
struct ContentViewSettings;

// The three live-data services whose texts the bar may show.
struct LiveDataServices {
  lowerthird::WeatherService& weather;
  lowerthird::NowPlayingService& nowPlaying;
  lowerthird::RSSFeedService& rss;
};

// The selected video's poster from the library's thumbnail: none for the film placeholder, for a thumbnail still
// loading and for an image without area.
QImage posterFromThumbnail(const library::OverlayLibraryController::Thumbnail& thumbnail);

// The live preview at the top of the main window: the mock video-call picture drawn from the window's record, 16:9
// at the width it is given, with the corner placement buttons over it. It follows every input (stored settings,
// the floating-image controller, the library, the live-data texts) and repaints on its own only while something in
// it animates, through one timer that never runs faster than 30 Hz.
class LivePreviewView final : public QWidget {
  Q_OBJECT

 public:
  // Seconds since 1 January 2001 00:00 UTC.
  using ReferenceClock = std::function<double()>;

  static constexpr std::chrono::milliseconds kShortestRepaintInterval{34};  // 30 Hz at most

  // Draws from the window's stored settings, its floating-image controller, the library (the selection and its
  // posters) and the live-data services.
  LivePreviewView(ContentViewSettings& settings, OverlayController& overlay, library::OverlayLibraryController& library,
                  LiveDataServices services, std::unique_ptr<PreviewEffectImitation> effects,
                  std::unique_ptr<PreviewBarPainter> bar, ReferenceClock clock = {}, QWidget* parent = nullptr);
  ~LivePreviewView() override;

  // What the preview draws from now, and where.
  const LivePreviewInputs& inputs() const { return inputs_; }
  PreviewLayout currentLayout() const;
  // The bar text by the renderer's source order.
  QString barText() const;
  // The picture shown where the camera would be.
  const QImage& previewPicture() const { return LivePreviewPainter::pictureSource(inputs_); }

  CornerPlacementButton& cornerButton(OverlayPlacement corner) const;
  // Moves the floating image to the corner; the controller stores it for the renderer.
  void placeOverlay(OverlayPlacement corner);

  const QTimer& repaintTimer() const { return repaintTimer_; }
  LivePreviewPainter& painter() { return painter_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 public slots:
  // Reads the record again and follows it: buttons, timer and picture.
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  LivePreviewInputs readInputs() const;
  void placeButtons();
  void updateTimer();

  ContentViewSettings& settings_;
  OverlayController& overlay_;
  library::OverlayLibraryController& library_;
  LiveDataServices services_;
  LivePreviewPainter painter_;
  ReferenceClock clock_;
  LivePreviewInputs inputs_;
  std::array<CornerPlacementButton*, 4> buttons_{};
  QTimer repaintTimer_;
};

}  // namespace vidlark::mainwindow
