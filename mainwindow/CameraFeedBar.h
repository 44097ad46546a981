#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QFrame;
class QVariantAnimation;

namespace vidlark {
class CameraEngine;
class PerformanceMonitor;
}  // namespace vidlark

namespace vidlark::mainwindow {

class ExtensionActivation;

// The bar at the bottom of the main window: starts and stops the camera feed and shows whether it runs, for how
// long, the performance readout and the engine's last error. Green while the feed runs, fading between the two
// looks in 0.2 s. Under the engine's error, why the camera device could not be set up, with a button that tries
// again, or else why the device takes no frames from the extension. Keeps no state of its own: everything shown follows
// the engine's, the monitor's and the extension's published values.
class CameraFeedBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTransitionMilliseconds = 200;

  // Without `extension` the bar shows no camera device line.
  CameraFeedBar(CameraEngine& engine, PerformanceMonitor& monitor, ExtensionActivation* extension = nullptr,
                QWidget* parent = nullptr);

  // "30 fps · 12% CPU · 245 MB": each figure rounded to a whole number.
  static QString readoutText(double fps, double cpuPercent, double memoryMB);

  QPushButton* feedButton() const { return button_; }
  QLabel* statusLabel() const { return status_; }
  QLabel* elapsedLabel() const { return elapsed_; }
  QLabel* readoutLabel() const { return readout_; }
  QLabel* errorLabel() const { return error_; }
  QLabel* cameraDeviceErrorLabel() const { return deviceError_; }
  QPushButton* retryButton() const { return retry_; }
  // The background as painted now, and the fade between stopped and running.
  QColor backgroundColor() const { return background_; }
  QVariantAnimation* transition() const { return transition_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void toggleFeed();
  void refresh();
  void refreshCameraDevice();
  QColor targetBackground() const;

  CameraEngine& engine_;
  PerformanceMonitor& monitor_;
  ExtensionActivation* extension_;
  QVariantAnimation* transition_;
  QColor background_;
  std::optional<bool> shownRunning_;
  QFrame* divider_;
  QPushButton* button_;
  QLabel* status_;
  QLabel* elapsed_;
  QLabel* readout_;
  QLabel* error_;
  QLabel* deviceError_;
  QPushButton* retry_;
};

}  // namespace vidlark::mainwindow
