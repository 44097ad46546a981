#include "effects/VideoEffect.h"

#include <QString>

namespace vidlark {

namespace {

struct EffectNames {
  std::string_view raw;
  std::string_view display;
  std::string_view symbol;
};

// In case order.
constexpr std::array<EffectNames, 16> kNames = {{
    {"none", "None", "circle.slash"},
    {"oldTV", "Old TV", "tv"},
    {"securityCam", "Security Cam", "video.circle"},
    {"flame", "Flame", "flame.fill"},
    {"vhs", "VHS", "recordingtape"},
    {"thermal", "Thermal", "thermometer.medium"},
    {"snow", "Snow", "snowflake"},
    {"anaglyph3D", "3D", "eyeglasses"},
    {"nightOps", "NightOps", "target"},
    {"cyberOps", "CyberOps", "cloud.rain.fill"},
    {"cableAccess", "Local Cable", "antenna.radiowaves.left.and.right"},
    {"xray", "X-Ray", "bone.fill"},
    {"noir", "Noir", "film"},
    {"drunkMode", "Drunk Mode", "wineglass.fill"},
    {"missionControl", "Mission Control", "viewfinder"},
    {"dreamSequence", "Dream Sequence", "moon.stars.fill"},
}};

const EffectNames& namesOf(VideoEffect effect) {
  return kNames[static_cast<std::size_t>(effect)];
}

}  // namespace

std::string_view rawValue(VideoEffect effect) {
  return namesOf(effect).raw;
}
std::string_view displayName(VideoEffect effect) {
  return namesOf(effect).display;
}
std::string_view symbolName(VideoEffect effect) {
  return namesOf(effect).symbol;
}

std::optional<VideoEffect> videoEffectFromRawValue(std::string_view raw) {
  for (const VideoEffect effect : allVideoEffects) {
    if (rawValue(effect) == raw) {
      return effect;
    }
  }
  return std::nullopt;
}

std::optional<VideoEffect> videoEffectFromRawValue(QStringView raw) {
  for (const VideoEffect effect : allVideoEffects) {
    const std::string_view name = rawValue(effect);
    if (raw == QLatin1StringView(name.data(), static_cast<qsizetype>(name.size()))) {
      return effect;
    }
  }
  return std::nullopt;
}

}  // namespace vidlark
