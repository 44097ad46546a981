/*
 * Maps a stored effect name to a preview imitation and a repaint schedule. effectPreviewLayer
 * parses the name and returns the picture itself for "none" or an unparsed name. For any other
 * effect it hands a point-sized copy of the picture to that effect's imitation. imitation keeps
 * one imitation object and rebuilds it only when the effect changes. inPoints keeps one rescaled
 * copy, keyed by the source picture's cache key, so repeated ticks on the same picture reuse both.
 */
#include "mainwindow/EffectImitationLayer.h"

#include <algorithm>
#include <cmath>

#include "mainwindow/DreamSequenceImitation.h"
#include "mainwindow/DrunkModeImitation.h"
#include "mainwindow/FlameImitation.h"
#include "mainwindow/MissionControlImitation.h"
#include "mainwindow/OldTVImitation.h"
#include "mainwindow/PreviewDrawing.h"
#include "mainwindow/SecurityCamImitation.h"
#include "mainwindow/SnowImitation.h"
#include "mainwindow/StillImitation.h"
#include "mainwindow/VHSImitation.h"

namespace vidlark::mainwindow {

namespace {

// The eight animated effects have their own imitation classes. Every other effect falls to a
// StillImitation built with that effect.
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

// A name that does not parse gives none. The security-cam imitation repaints once a second, the
// seven other animated ones at the display rate, and the still effects not at all.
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

// Turns the animation kind into a timer interval, where nullopt means no timed repaint. With the
// default display interval of 33 ms, the flame effect gives 33 ms and the security-cam effect 1000
// ms.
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

EffectImitationLayer::EffectImitationLayer() = default;
EffectImitationLayer::~EffectImitationLayer() = default;

PreviewImitation& EffectImitationLayer::imitation(VideoEffect effect) {
  // Only the imitation on show keeps its pieces; another effect starts afresh.
  if (!current_ || currentEffect_ != effect) {
    current_ = makeImitation(effect);
    currentEffect_ = effect;
  }
  return *current_;
}

QImage EffectImitationLayer::effectPreviewLayer(const QImage& picture, QStringView effectRaw, double t) {
  // A null or zero-sized picture gives a null image before any imitation is made or replaced.
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
    return QImage();
  }
  const std::optional<VideoEffect> effect = videoEffectFromRawValue(effectRaw);
  // For none, the input comes back as it is, at its own device pixel ratio, without the points
  // scaling below.
  if (!effect || *effect == VideoEffect::none) {
    return picture;
  }
  return imitation(*effect).draw(inPoints(picture), t);
}

const QImage& EffectImitationLayer::inPoints(const QImage& picture) {
  const double ratio = picture.devicePixelRatio();
  // A ratio of 1 returns the picture unchanged, and so does a zero, negative or NaN ratio, since
  // ratio > 0 is false for all of them.
  if (ratio == 1 || !(ratio > 0)) {
    return picture;
  }
  // Only one scaled copy is cached, so a picture with a new cache key replaces it. Each dimension
  // is divided by the ratio, rounded, and held at least 1: a 200x100 picture at ratio 2 becomes
  // 100x50.
  if (scaled_.isNull() || scaledKey_ != picture.cacheKey()) {
    const QSize points(std::max(1, static_cast<int>(std::lround(picture.width() / ratio))),
                       std::max(1, static_cast<int>(std::lround(picture.height() / ratio))));
    scaled_ = resizedPicture(picture, points);
    // The copy's ratio is reset to 1 so that its pixel size reads as points in the imitation.
    scaled_.setDevicePixelRatio(1);
    scaledKey_ = picture.cacheKey();
  }
  return scaled_;
}

}  // namespace vidlark::mainwindow
