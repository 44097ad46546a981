/*
 * Maps an effect's stored raw name to a preview picture and tells the caller how often to redraw
 * it. previewAnimation and previewAnimationInterval pick the redraw cadence, and previewClockValue
 * supplies the time value t the imitations animate on. EffectPreviewLayer keeps one imitation
 * object per effect, made on first use and reused on every later call. effectPreviewLayer is the
 * entry point: it checks the picture, resolves the effect and hands picture and t to that effect's
 * imitation.
 */
#include "mainwindow/EffectPreviewLayer.h"

#include "mainwindow/DreamSequenceImitation.h"
#include "mainwindow/DrunkModeImitation.h"
#include "mainwindow/FlameImitation.h"
#include "mainwindow/MissionControlImitation.h"
#include "mainwindow/OldTVImitation.h"
#include "mainwindow/SecurityCamImitation.h"
#include "mainwindow/SnowImitation.h"
#include "mainwindow/StillImitation.h"
#include "mainwindow/VHSImitation.h"

namespace vidlark::mainwindow {

namespace {

// Seconds from 1970-01-01 to 2001-01-01 (UTC).
constexpr double kReferenceDateOffset = 978307200.0;

// Each animated effect gets its own imitation class; every other effect falls to StillImitation,
// which is given the effect so it can still tell them apart.
std::unique_ptr<PreviewImitation> makeImitation(VideoEffect effect) {
  switch (effect) {
    case VideoEffect::oldTV:
      return std::make_unique<OldTVImitation>();
    case VideoEffect::securityCam:
      return std::make_unique<SecurityCamImitation>();
    case VideoEffect::flame:
      return std::make_unique<FlameImitation>();
    case VideoEffect::vhs:
      return std::make_unique<VHSImitation>();
    case VideoEffect::snow:
      return std::make_unique<SnowImitation>();
    case VideoEffect::drunkMode:
      return std::make_unique<DrunkModeImitation>();
    case VideoEffect::missionControl:
      return std::make_unique<MissionControlImitation>();
    case VideoEffect::dreamSequence:
      return std::make_unique<DreamSequenceImitation>();
    default:
      return std::make_unique<StillImitation>(effect);
  }
}

}  // namespace

// A raw value that names no known effect gives none, as does any effect not listed here;
// securityCam is the only effect that redraws once a second rather than at the display rate.
PreviewAnimation previewAnimation(QStringView effectRaw) {
  const std::optional<VideoEffect> effect = videoEffectFromRawValue(effectRaw);
  if (!effect) {
    return PreviewAnimation::none;
  }
  switch (*effect) {
    case VideoEffect::oldTV:
    case VideoEffect::flame:
    case VideoEffect::vhs:
    case VideoEffect::snow:
    case VideoEffect::drunkMode:
    case VideoEffect::missionControl:
    case VideoEffect::dreamSequence:
      return PreviewAnimation::displayRate;
    case VideoEffect::securityCam:
      return PreviewAnimation::everySecond;
    default:
      return PreviewAnimation::none;
  }
}

// For example vhs with a 16 ms display interval gives 16 ms, securityCam gives 1000 ms whatever
// the display interval, and a still or unknown effect gives nullopt, meaning no redraws are
// needed.
std::optional<std::chrono::milliseconds> previewAnimationInterval(QStringView effectRaw,
                                                                  std::chrono::milliseconds displayInterval) {
  switch (previewAnimation(effectRaw)) {
    case PreviewAnimation::displayRate:
      return displayInterval;
    case PreviewAnimation::everySecond:
      return std::chrono::milliseconds(1000);
    case PreviewAnimation::none:
      break;
  }
  return std::nullopt;
}

double previewClockValue(std::chrono::system_clock::time_point now) {
  // Microseconds keep the sub-second part that the animations need; exactly 2001-01-01 UTC reads
  // 0, one and a half seconds later 1.5, and earlier instants read negative.
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch());
  return static_cast<double>(sinceEpoch.count()) / 1e6 - kReferenceDateOffset;
}

double previewClockValue() {
  return previewClockValue(std::chrono::system_clock::now());
}

EffectPreviewLayer::EffectPreviewLayer() = default;
EffectPreviewLayer::~EffectPreviewLayer() = default;

// The enum value indexes imitations_ directly, so every effect must fall inside that container;
// the object is made once and the same one is returned afterwards.
PreviewImitation& EffectPreviewLayer::imitation(VideoEffect effect) {
  auto& slot = imitations_[static_cast<std::size_t>(effect)];
  if (!slot) {
    slot = makeImitation(effect);
  }
  return *slot;
}

QImage EffectPreviewLayer::effectPreviewLayer(const QImage& picture, QStringView effectRaw, double t) {
  // A null or empty picture gives a null image rather than reaching any imitation.
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
    return QImage();
  }
  const std::optional<VideoEffect> effect = videoEffectFromRawValue(effectRaw);
  // An unknown effect name or the none effect shows the picture unchanged.
  if (!effect || *effect == VideoEffect::none) {
    return picture;
  }
  return imitation(*effect).draw(picture, t);
}

}  // namespace vidlark::mainwindow
