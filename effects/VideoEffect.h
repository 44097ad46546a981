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

// The number of cases: keep it counting up to the last case.
inline constexpr std::size_t videoEffectCount = static_cast<std::size_t>(VideoEffect::dreamSequence) + 1;

// Every case in case order.
inline constexpr std::array<VideoEffect, videoEffectCount> allVideoEffects = [] {
  std::array<VideoEffect, videoEffectCount> all{};
  for (std::size_t i = 0; i < all.size(); ++i) {
    all[i] = static_cast<VideoEffect>(i);
  }
  return all;
}();

// Each effect's names and corner rule are defined once, in its descriptor (effects/EffectDescriptor.h); these read
// them.
//
// The stored string; also the identifier.
std::string_view rawValue(VideoEffect effect);
// The text of the effect picker.
std::string_view displayName(VideoEffect effect);
// The symbol image shown beside it.
std::string_view symbolName(VideoEffect effect);
// Nothing when the string names no case (the comparison is exact, letter case included).
std::optional<VideoEffect> videoEffectFromRawValue(std::string_view raw);
std::optional<VideoEffect> videoEffectFromRawValue(QStringView raw);
// Whether the effect's readouts occupy the picture's top-left corner: the floating image moves out of that corner
// when one is chosen, and the top-left corner is not offered while one is selected.
bool blocksTopLeftCorner(VideoEffect effect);

}  // namespace vidlark

template <>
struct std::hash<vidlark::VideoEffect> {
  std::size_t operator()(vidlark::VideoEffect effect) const noexcept {
    return std::hash<std::string_view>()(vidlark::rawValue(effect));
  }
};
