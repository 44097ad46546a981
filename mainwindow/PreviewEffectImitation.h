#pragma once

#include <QImage>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace vidlark::mainwindow {

// Where the live preview's effect imitation plugs in. The preview hands over its prepared picture (the mock camera
// picture or the video's poster, already scaled to fill the preview and cropped to it, in device pixels) with the
// effect's stored name and the time, and draws whatever comes back in its place.
//
// Lives on the GUI thread. An implementation may keep whatever it likes between calls (colour-processed copies of
// the picture, blurred layers); the preview passes the same QImage (same cacheKey) for as long as its input and
// size stay the same.
class PreviewEffectImitation {
 public:
  virtual ~PreviewEffectImitation() = default;

  // The picture with the imitation of `effectRaw` at time `t` (seconds since 1 January 2001 00:00 UTC), the size
  // of `picture`. "none" (also handed over while the effect preview is switched off) and any string that names no
  // effect give `picture` unchanged. A null result also shows the picture unchanged.
  virtual QImage apply(const QImage& picture, const QString& effectRaw, double t) = 0;

  // How often the imitation of `effectRaw` changes while it is shown: nothing for a still picture. The preview
  // runs one repaint timer for all it shows, only while something animates, and never faster than 30 Hz, so a
  // shorter interval is simply served at that rate.
  virtual std::optional<std::chrono::milliseconds> repaintInterval(const QString& effectRaw) const = 0;
};

// Shows the picture as it is, for every effect.
class PassThroughPreviewEffectImitation final : public PreviewEffectImitation {
 public:
  QImage apply(const QImage& picture, const QString&, double) override { return picture; }
  std::optional<std::chrono::milliseconds> repaintInterval(const QString&) const override { return std::nullopt; }
};

// The imitation the main window's preview uses (PreviewEffectImitationFactory.cpp is the one place it is chosen).
std::unique_ptr<PreviewEffectImitation> makePreviewEffectImitation();

}  // namespace vidlark::mainwindow
