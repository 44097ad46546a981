#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QFrame;

namespace vidlark {
class CameraEngine;
class PerformanceMonitor;
}  // namespace vidlark

namespace vidlark::mainwindow {

// The bar at the bottom of the main window: starts and stops the camera feed and shows whether it runs, for how
// long, the performance readout and the engine's last error. Green while the feed runs. Keeps no state of its own:
// everything shown follows the engine's and the monitor's published values.
class CameraFeedBar : public QWidget {
  Q_OBJECT

 public:
  CameraFeedBar(CameraEngine& engine, PerformanceMonitor& monitor, QWidget* parent = nullptr);

  // "30 fps · 12% CPU · 245 MB": each figure rounded to a whole number.
  static QString readoutText(double fps, double cpuPercent, double memoryMB);

  QPushButton* feedButton() const { return button_; }
  QLabel* statusLabel() const { return status_; }
  QLabel* elapsedLabel() const { return elapsed_; }
  QLabel* readoutLabel() const { return readout_; }
  QLabel* errorLabel() const { return error_; }

 private:
  void toggleFeed();
  void refresh();

  CameraEngine& engine_;
  PerformanceMonitor& monitor_;
  QFrame* divider_;
  QPushButton* button_;
  QLabel* status_;
  QLabel* elapsed_;
  QLabel* readout_;
  QLabel* error_;
};

}  // namespace vidlark::mainwindow
