#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

namespace vidlark {

// Follows the note the camera extension leaves in the app-group container while the camera device takes no
// frames from it (CameraDeviceNote), looking every two seconds, and publishes it.
class CameraDeviceNoteMonitor : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kInterval{2000};
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  // Without a container there is never a note.
  explicit CameraDeviceNoteMonitor(std::optional<std::filesystem::path> container,
                                   WallClock wallClock = &std::chrono::system_clock::now, QObject* parent = nullptr);

  const std::optional<QString>& note() const { return note_; }
  // One look now (the timer's step).
  void poll();

 signals:
  void noteChanged();

 private:
  std::optional<std::filesystem::path> container_;
  WallClock wallClock_;
  QTimer timer_;
  std::optional<QString> note_;
};

}  // namespace vidlark
