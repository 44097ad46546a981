#pragma once

#include <QStringView>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace vidlark {

// The corner of the floating image and of the camera box over a playing video. Stored by raw value, the case
// name.
enum class OverlayPlacement { topLeft, topRight, bottomLeft, bottomRight };

inline constexpr std::array<OverlayPlacement, 4> allOverlayPlacements = {
    OverlayPlacement::topLeft, OverlayPlacement::topRight, OverlayPlacement::bottomLeft, OverlayPlacement::bottomRight};

std::string_view rawValue(OverlayPlacement placement);
std::optional<OverlayPlacement> overlayPlacementFromRawValue(std::string_view raw);
std::optional<OverlayPlacement> overlayPlacementFromRawValue(QStringView raw);

}  // namespace vidlark

template <>
struct std::hash<vidlark::OverlayPlacement> {
  std::size_t operator()(vidlark::OverlayPlacement placement) const noexcept {
    return std::hash<std::string_view>()(vidlark::rawValue(placement));
  }
};
