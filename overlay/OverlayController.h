#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "settings/OverlayPlacement.h"
#include "settings/SharedSettings.h"

namespace vidlark::dispatch {
class SerialQueue;
}

namespace vidlark {

// The floating image: the picture the user laid over the camera, its corner and width, a full-screen state and
// the last error. The renderer never talks to this object; it reads overlay.png in the app-group container and
// the shared settings, so everything that must reach the picture is written there.
//
// Reading, converting and writing the image file happen on a queue of their own, so a large picture never holds
// up the GUI thread; the queue also keeps writes and removals of overlay.png in the order they were asked for.
class OverlayController : public QObject {
  Q_OBJECT

 public:
  // Over the app-group container and the shared settings suite.
  explicit OverlayController(QObject* parent = nullptr);
  // The seam for tests: the container folder to use (none for "no container") and the settings to keep.
  explicit OverlayController(std::optional<std::filesystem::path> container, SharedSettings settings = SharedSettings(),
                             QObject* parent = nullptr);
  ~OverlayController() override;

  const QImage& overlayImage() const { return overlayImage_; }  // null when there is none
  void setOverlayImage(const QImage& image);
  OverlayPlacement placement() const { return placement_; }
  void setPlacement(OverlayPlacement placement);  // stores the corner for the renderer
  double widthFraction() const { return widthFraction_; }
  void setWidthFraction(double fraction);  // stores the width for the renderer
  const std::optional<QString>& lastError() const { return lastError_; }
  void setLastError(std::optional<QString> error);
  bool isFullScreen() const { return isFullScreen_; }
  std::optional<double> savedWidthFraction() const { return savedWidthFraction_; }

  // Makes the chosen image file the floating image: PNG bytes are kept as they are, other formats are
  // converted to PNG (large pictures scaled down to kMaxDecodedImageSide first), and nothing is written unless the
  // result decodes. done (optional) gets the outcome; a load
  // that a later load, removal or clearing overtook reports false and changes nothing.
  // Messages name the file by its last path component.
  void loadImage(const QUrl& fileURL, std::function<void(bool)> done = {});
  // The same, with messages naming the picture as the user knows it (the library's display name; the file's name
  // when that is empty).
  void loadImage(const QUrl& fileURL, const QString& displayName, std::function<void(bool)> done = {});
  // Removes overlay.png; never fails. Pending loads are dropped.
  void removeOverlayFile();
  void toggleFullScreen(double fullScreenWidthFraction);
  void persistWidthFraction();

  // Writes PNG data to overlay.png atomically, now, on the calling thread; the error text, or none.
  static std::optional<QString> writeOverlayFile(const std::optional<std::filesystem::path>& container,
                                                 const QByteArray& png);

  // Runs once everything asked of the file queue so far is done (tests, orderly shutdown).
  void whenIdle(std::function<void()> done);

 signals:
  void overlayImageChanged();
  void placementChanged();
  void widthFractionChanged();
  void lastErrorChanged();
  void isFullScreenChanged();

 private:
  void storeFullScreen(bool fullScreen);
  void finishLoad(std::uint64_t generation, bool ok, const QImage& image, const std::optional<QString>& error,
                  const std::function<void(bool)>& done);

  std::optional<std::filesystem::path> container_;
  SharedSettings settings_;
  QImage overlayImage_;
  OverlayPlacement placement_;
  double widthFraction_ = 0.32;
  std::optional<QString> lastError_;
  bool isFullScreen_ = false;
  std::optional<double> savedWidthFraction_;

  // Bumped by every load, removal and clearing; work that finds it moved on does nothing.
  std::shared_ptr<std::atomic<std::uint64_t>> generation_;
  std::unique_ptr<dispatch::SerialQueue> files_;
};

}  // namespace vidlark
