#pragma once

#include <QStringView>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace vidlark {

// The real-time effects, in the order of the effect picker. Stored in settings by raw value, which is the case
// name ("none", "oldTV", ...).
enum class VideoEffect {
  none,
  oldTV,
  securityCam,
  flame,
  vhs,
  thermal,
  snow,
  anaglyph3D,
  nightOps,
  cyberOps,
  cableAccess,
  xray,
  noir,
  drunkMode,
  missionControl,
  dreamSequence,
};

inline constexpr std::array<VideoEffect, 16> allVideoEffects = {
    VideoEffect::none,     VideoEffect::oldTV,     VideoEffect::securityCam,    VideoEffect::flame,
    VideoEffect::vhs,      VideoEffect::thermal,   VideoEffect::snow,           VideoEffect::anaglyph3D,
    VideoEffect::nightOps, VideoEffect::cyberOps,  VideoEffect::cableAccess,    VideoEffect::xray,
    VideoEffect::noir,     VideoEffect::drunkMode, VideoEffect::missionControl, VideoEffect::dreamSequence,
};

// The stored string; also the identifier.
std::string_view rawValue(VideoEffect effect);
// The text of the effect picker.
std::string_view displayName(VideoEffect effect);
// The symbol image shown beside it.
std::string_view symbolName(VideoEffect effect);
// Nothing when the string names no case (the comparison is exact, letter case included).
std::optional<VideoEffect> videoEffectFromRawValue(std::string_view raw);
std::optional<VideoEffect> videoEffectFromRawValue(QStringView raw);

}  // namespace vidlark

template <>
struct std::hash<vidlark::VideoEffect> {
  std::size_t operator()(vidlark::VideoEffect effect) const noexcept {
    return std::hash<std::string_view>()(vidlark::rawValue(effect));
  }
};
