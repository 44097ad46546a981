/*
 * Answers each per-effect question by reading the effect's descriptor, and maps a stored string
 * back to a case by searching the descriptor list. Both overloads return the first descriptor
 * whose raw value matches exactly, and nothing when none does.
 */
#include "effects/VideoEffect.h"

#include <QString>

#include "effects/EffectList.h"

namespace vidlark {

using effects::descriptorOf;
using effects::effectDescriptors;

std::string_view rawValue(VideoEffect effect) {
  return descriptorOf(effect).rawValue;
}
std::string_view displayName(VideoEffect effect) {
  return descriptorOf(effect).displayName;
}
std::string_view symbolName(VideoEffect effect) {
  return descriptorOf(effect).symbolName;
}
bool blocksTopLeftCorner(VideoEffect effect) {
  return descriptorOf(effect).blocksTopLeftCorner;
}

// The search is linear over effectDescriptors(); if two descriptors shared a raw value, the
// earlier one in that list would win.
std::optional<VideoEffect> videoEffectFromRawValue(std::string_view raw) {
  for (const effects::EffectDescriptor* descriptor : effectDescriptors()) {
    if (descriptor->rawValue == raw) {
      return descriptor->effect;
    }
  }
  return std::nullopt;
}

std::optional<VideoEffect> videoEffectFromRawValue(QStringView raw) {
  for (const effects::EffectDescriptor* descriptor : effectDescriptors()) {
    const std::string_view name = descriptor->rawValue;
    // The raw value is viewed as Latin-1 text for the comparison, which stays case-sensitive:
    // "OldTV" does not match "oldTV".
    if (raw == QLatin1StringView(name.data(), static_cast<qsizetype>(name.size()))) {
      return descriptor->effect;
    }
  }
  return std::nullopt;
}

}  // namespace vidlark
