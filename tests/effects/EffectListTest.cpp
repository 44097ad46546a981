/*
 * Checks the effect catalogue from effectDescriptors against allVideoEffects. It expects one
 * non-null descriptor per case, in the same order. The accessor functions must agree with the
 * descriptor fields, and each raw value must parse back through both the std::string_view and
 * QStringView overloads. Names must be non-empty and unique. The other tests show that parsing
 * accepts only exact raw values and fix which three effects block the top-left corner.
 */
#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "effects/EffectList.h"
#include "effects/VideoEffect.h"

namespace vidlark::effects {
namespace {

TEST(EffectListTest, EveryCaseOnceInPickerOrderWithNamesThatRoundTrip) {
  const auto list = effectDescriptors();
  ASSERT_EQ(list.size(), allVideoEffects.size());
  std::set<std::string_view> raws, displays, symbols;
  for (std::size_t i = 0; i < list.size(); ++i) {
    ASSERT_NE(list[i], nullptr) << "slot " << i;
    const EffectDescriptor& descriptor = *list[i];
    const VideoEffect effect = allVideoEffects[i];
    const std::string label = "slot " + std::to_string(i) + " (" + std::string(descriptor.rawValue) + ")";
    // The enum's order is the picker's: a case out of place or listed twice shows here.
    EXPECT_EQ(static_cast<std::size_t>(effect), i);
    EXPECT_EQ(descriptor.effect, effect) << label;
    // Comparing addresses shows that descriptorOf returns the very entry held in the list, not an
    // equal one.
    EXPECT_EQ(&descriptorOf(effect), &descriptor) << label;
    EXPECT_NE(descriptor.render, nullptr) << label;

    EXPECT_EQ(rawValue(effect), descriptor.rawValue) << label;
    EXPECT_EQ(displayName(effect), descriptor.displayName) << label;
    EXPECT_EQ(symbolName(effect), descriptor.symbolName) << label;
    EXPECT_EQ(blocksTopLeftCorner(effect), descriptor.blocksTopLeftCorner) << label;

    const auto parsed = videoEffectFromRawValue(rawValue(effect));
    ASSERT_TRUE(parsed) << label;
    EXPECT_EQ(*parsed, effect) << label;
    EXPECT_EQ(rawValue(*parsed), rawValue(effect)) << label;
    // Rebuilding the raw value's bytes as a QString makes the QStringView overload parse UTF-16
    // text rather than the original string_view.
    const QString stored = QString::fromUtf8(rawValue(effect).data(), static_cast<qsizetype>(rawValue(effect).size()));
    EXPECT_EQ(videoEffectFromRawValue(QStringView(stored)), effect) << label;

    EXPECT_FALSE(descriptor.rawValue.empty()) << label;
    EXPECT_FALSE(descriptor.displayName.empty()) << label;
    EXPECT_FALSE(descriptor.symbolName.empty()) << label;
    // Sets drop duplicates, so the size checks after the loop catch any two effects sharing a
    // name.
    raws.insert(descriptor.rawValue);
    displays.insert(descriptor.displayName);
    symbols.insert(descriptor.symbolName);
  }
  EXPECT_EQ(raws.size(), list.size()) << "raw values are unique";
  EXPECT_EQ(displays.size(), list.size()) << "display names are unique";
  EXPECT_EQ(symbols.size(), list.size()) << "symbol names are unique";
  EXPECT_EQ(list.front()->effect, VideoEffect::none);
  // Ties the hash of an effect to the hash of its raw value string, checked on vhs.
  EXPECT_EQ(std::hash<VideoEffect>()(VideoEffect::vhs), std::hash<std::string_view>()("vhs"));
}

TEST(EffectListTest, OnlyExactRawValuesNameAnEffect) {
  // Empty text, text with a space and a trailing space must all give nullopt through both
  // overloads; nothing is trimmed before matching.
  for (const char* unknown : {"", "Thermal", "xRay", "3D", "none ", "Old TV"}) {
    EXPECT_EQ(videoEffectFromRawValue(std::string_view(unknown)), std::nullopt) << unknown;
    EXPECT_EQ(videoEffectFromRawValue(QStringView(QString::fromUtf8(unknown))), std::nullopt) << unknown;
  }
}

TEST(EffectListTest, TheEffectsWithReadoutsInTheTopLeftCornerBlockIt) {
  std::set<VideoEffect> blocking;
  for (const EffectDescriptor* descriptor : effectDescriptors()) {
    if (descriptor->blocksTopLeftCorner)
      blocking.insert(descriptor->effect);
  }
  // Exactly these three set blocksTopLeftCorner, so giving another effect a corner readout must
  // change this set.
  EXPECT_EQ(blocking, (std::set<VideoEffect>{VideoEffect::securityCam, VideoEffect::vhs, VideoEffect::cableAccess}));
}

}  // namespace
}  // namespace vidlark::effects
