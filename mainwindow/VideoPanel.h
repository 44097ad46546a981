#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QSlider;
class QToolButton;

namespace vidlark {
class VideoPlaybackService;
namespace library {
class OverlayLibraryController;
}
}  // namespace vidlark

namespace vidlark::mainwindow {

struct ContentViewSettings;
struct ContentViewState;

// A header button of the video panel: symbol and caption in white on a black capsule at 50 %.
class ChipButton final : public QAbstractButton {
  Q_OBJECT

 public:
  ChipButton(QString symbolName, QString text, QWidget* parent = nullptr);
  void setSymbolName(const QString& symbolName);
  void setChipText(const QString& text);
  const QString& symbolName() const { return symbol_; }
  const QString& chipText() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
  QString text_;
};

// A round transport button: 58 across with a 26-point symbol (primary) or 44 with an 18-point one.
class TransportButton final : public QAbstractButton {
  Q_OBJECT

 public:
  TransportButton(QString symbolName, bool isPrimary, QWidget* parent = nullptr);
  void setSymbolName(const QString& symbolName);
  const QString& symbolName() const { return symbol_; }
  bool isPrimary() const { return primary_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
  bool primary_;
};

// The camera-in-corner settings: the switch and, while it is on, the corner picker and the size slider.
class CornerCameraSettings final : public QWidget {
  Q_OBJECT

 public:
  explicit CornerCameraSettings(ContentViewSettings& settings, QWidget* parent = nullptr);

  QCheckBox& toggle() const { return *toggle_; }
  QToolButton& cornerSegment(int index) const { return *segments_[static_cast<std::size_t>(index)]; }
  QWidget& cornerGroup() const { return *cornerGroup_; }
  QWidget& sizeGroup() const { return *sizeGroup_; }
  QSlider& sizeSlider() const { return *slider_; }
  QLabel& sizeLabel() const { return *sizeLabel_; }

 private:
  void refresh();

  ContentViewSettings& settings_;
  QCheckBox* toggle_;
  QWidget* cornerGroup_;
  std::array<QToolButton*, 4> segments_{};
  QWidget* sizeGroup_;
  QSlider* slider_;
  QLabel* sizeLabel_;
  bool syncing_ = false;
};

// The panel laid over the preview while a library video is selected: the title chip, the camera-in-corner button
// with its popover, the way back to the live camera, and the transport card (rewind, play/pause, stop, the status
// line, the seek row and the volume). It keeps no state of its own: it drives the window's player and shows what
// the player publishes; the scrubbing state lives in the window's view state. The window hands it its stored
// settings, its view state, its player and the library (the selection).
class VideoPanel final : public QWidget {
  Q_OBJECT

 public:
  VideoPanel(ContentViewSettings& settings, ContentViewState& state, VideoPlaybackService& player,
             library::OverlayLibraryController& library, QWidget* parent = nullptr);
  ~VideoPanel() override;

  ChipButton& titleChip() const { return *title_; }
  ChipButton& cameraInCornerButton() const { return *pip_; }
  ChipButton& liveCameraButton() const { return *live_; }
  TransportButton& rewindButton() const { return *rewind_; }
  TransportButton& playPauseButton() const { return *playPause_; }
  TransportButton& stopButton() const { return *stop_; }
  QLabel& statusLabel() const { return *status_; }
  QWidget& seekRow() const { return *seekRow_; }
  QSlider& seekSlider() const { return *seek_; }
  QLabel& elapsedLabel() const { return *elapsed_; }
  QLabel& totalLabel() const { return *total_; }
  QLabel& speakerLabel() const { return *speaker_; }
  QSlider& volumeSlider() const { return *volume_; }
  // The camera-in-corner popover while it is open.
  QFrame* cameraSettingsPopover() const { return popover_; }
  CornerCameraSettings* cameraSettings() const;

  void openCameraSettings();
  // The seek slider's editing: begins from the live position, follows the thumb, seeks once on release.
  void beginScrubbing();
  void scrub(double seconds);
  void endScrubbing();

 private:
  void refresh();
  void refreshTimes();

  ContentViewSettings& settings_;
  ContentViewState& state_;
  VideoPlaybackService& player_;
  library::OverlayLibraryController& library_;
  ChipButton* title_;
  ChipButton* pip_;
  ChipButton* live_;
  QWidget* card_;
  TransportButton* rewind_;
  TransportButton* playPause_;
  TransportButton* stop_;
  QLabel* status_;
  QWidget* seekRow_;
  QSlider* seek_;
  QLabel* elapsed_;
  QLabel* total_;
  QLabel* speaker_;
  QSlider* volume_;
  QPointer<QFrame> popover_;
  bool syncing_ = false;
};

}  // namespace vidlark::mainwindow
