/*
 * Polls the camera-device note on a timer and emits noteChanged only when the trimmed text differs
 * from the last one held, including a change to or from no note.
 */
#include "app/CameraDeviceNoteMonitor.h"

#include "shared/CameraDeviceNote.h"

namespace vidlark {

CameraDeviceNoteMonitor::CameraDeviceNoteMonitor(std::optional<std::filesystem::path> container, WallClock wallClock,
                                                 QObject* parent)
    : QObject(parent), container_(std::move(container)), wallClock_(std::move(wallClock)) {
  // Without a container, no timer is started, so the note stays empty and noteChanged is never
  // emitted.
  if (!container_) {
    return;
  }
  timer_.setInterval(static_cast<int>(kInterval.count()));
  connect(&timer_, &QTimer::timeout, this, &CameraDeviceNoteMonitor::poll);
  timer_.start();
  // Takes a first look at once, so a note is known without waiting for the first tick.
  poll();
}

void CameraDeviceNoteMonitor::poll() {
  std::optional<QString> note;
  if (container_) {
    if (const auto text = CameraDeviceNote::read(*container_, wallClock_())) {
      note = QString::fromStdString(*text).trimmed();
    }
  }
  if (note != note_) {
    note_ = std::move(note);
    emit noteChanged();
  }
}

}  // namespace vidlark
