#pragma once

#include <QImage>
#include <QStringView>

#include <chrono>
#include <memory>
#include <optional>

#include "effects/VideoEffect.h"
#include "mainwindow/PreviewEffectImitation.h"
#include "mainwindow/PreviewImitation.h"

namespace vidlark::mainwindow {

// How often the preview must repaint for an effect's imitation: never (still imitations, "none" and every string
// that names no effect), at the display rate, or once a second (the security-cam readout).
enum class PreviewAnimation { none, displayRate, everySecond };

PreviewAnimation previewAnimation(QStringView effectRaw);
// The repaint interval the imitation asks for: none, the given display interval, or one second.
std::optional<std::chrono::milliseconds> previewAnimationInterval(
    QStringView effectRaw, std::chrono::milliseconds displayInterval = std::chrono::milliseconds(33));

// The effect layer of the live preview: the picture with the imitation of the chosen effect. The effect is chosen
// by exact, case-sensitive comparison with the effects' raw values; "none", an empty string, a differently cased
// or a shortened name give the picture unchanged. The imitation on show keeps what does not depend on t for the
// picture and size it last drew; choosing another effect lets it go. GUI thread only.
class EffectImitationLayer final : public PreviewEffectImitation {
 public:
  EffectImitationLayer();
  ~EffectImitationLayer() override;
  EffectImitationLayer(const EffectImitationLayer&) = delete;
  EffectImitationLayer& operator=(const EffectImitationLayer&) = delete;

  // The imitation at clock value t; a null image for an empty picture. The imitations measure in points: a
  // picture of device pixels (a device pixel ratio other than 1) is drawn at its size in points, and the result is
  // that size, to be shown stretched over the picture's place.
  QImage effectPreviewLayer(const QImage& picture, QStringView effectRaw, double t);

  // The preview's hook: the layer above, and the animation the effect asks for at the preview's display rate.
  QImage apply(const QImage& picture, const QString& effectRaw, double t) override {
    return effectPreviewLayer(picture, effectRaw, t);
  }
  std::optional<std::chrono::milliseconds> repaintInterval(const QString& effectRaw) const override {
    return previewAnimationInterval(effectRaw);
  }

 private:
  PreviewImitation& imitation(VideoEffect effect);
  const QImage& inPoints(const QImage& picture);

  qint64 scaledKey_ = 0;
  QImage scaled_;

  std::unique_ptr<PreviewImitation> current_;
  VideoEffect currentEffect_ = VideoEffect::none;
};

}  // namespace vidlark::mainwindow
