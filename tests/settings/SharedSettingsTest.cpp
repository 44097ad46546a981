/*
 * Tests SharedSettings, the typed view over a SettingsStore. Each accessor reads one key, checks
 * the stored value's type, and falls back to a fixed default when the value is missing or of a
 * kind it rejects. Setters write raw values that the same readers accept back. Most tests share
 * the fixture's store and view, while the table test builds a fresh store per row. A view built on
 * nullptr gives every default and ignores writes, and two views on one store see each other's
 * writes at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "settings/SharedSettings.h"

namespace vidlark {
namespace {

using settings::SettingsStore;
using settings::Value;

class SharedSettingsTest : public ::testing::Test {
 protected:
  // Declared before settings_, so the store exists when the view is built from it.
  std::shared_ptr<SettingsStore> store_ = std::make_shared<SettingsStore>();
  SharedSettings settings_{store_};
};

TEST_F(SharedSettingsTest, EveryKeyReadsItsDefaultWhenMissing) {
  // The fixture view with an empty store and a view with no store must give the same defaults.
  for (const SharedSettings& s : {settings_, SharedSettings(nullptr)}) {
    EXPECT_EQ(s.videoEffect(), VideoEffect::none);
    EXPECT_TRUE(s.overlayImageEnabled());
    EXPECT_TRUE(s.overlayBorderEnabled());
    EXPECT_EQ(s.overlayBorderColorHex(), "188A8A");
    EXPECT_EQ(s.overlayPlacement(), OverlayPlacement::bottomRight);
    // Exact comparison works because the default constant is returned unchanged.
    EXPECT_EQ(s.overlayWidthFraction(), 0.32);
    EXPECT_EQ(s.videoCameraPiPPlacement(), OverlayPlacement::bottomRight);
    EXPECT_EQ(s.videoCameraPiPWidthFraction(), 0.26);
    EXPECT_EQ(s.selectedCameraUniqueID(), "");
    EXPECT_EQ(s.lowerThirdText(), "");
    EXPECT_EQ(s.lowerThirdBarColorHex(), "188A8A");
    EXPECT_EQ(s.lowerThirdTextColorHex(), "FFFFFF");
    EXPECT_EQ(s.lowerThirdBarOpacity(), 1.0);
    EXPECT_EQ(s.lowerThirdTextAlignment(), LowerThirdTextAlignment::center);
    EXPECT_EQ(s.lowerThirdScrollSpeed(), 90);
    EXPECT_TRUE(s.lowerThirdTextShadowEnabled());
    EXPECT_FALSE(s.lowerThirdGoogleMeetSafeArea());
    EXPECT_FALSE(s.lowerThirdAlwaysScroll());
    EXPECT_EQ(s.lowerThirdVideoTitleText(), "");
    EXPECT_EQ(s.weatherDisplayText(), "");
    EXPECT_EQ(s.nowPlayingDisplayText(), "");
    EXPECT_EQ(s.rssFeedDisplayText(), "");
    EXPECT_TRUE(s.lowerThirdPresets().isEmpty());
    for (const QString& key : {SharedSettingsKey::lowerThirdEnabled, SharedSettingsKey::videoCameraPiPEnabled,
                               SharedSettingsKey::isOverlayFullScreen, SharedSettingsKey::fancyModeEnabled,
                               SharedSettingsKey::rssFeedEnabled, SharedSettingsKey::lowerThirdVideoTitleEnabled,
                               SharedSettingsKey::weatherEnabled, SharedSettingsKey::nowPlayingEnabled}) {
      // plainBoolean reads false for every flag that was never written.
      EXPECT_FALSE(s.plainBoolean(key)) << key.toStdString();
    }
  }
}

// One stored value per row and what the accessor makes of it.
TEST_F(SharedSettingsTest, ReadRulesTable) {
  // Used to probe the positive-fraction rule at its edges.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // check takes the view and returns whether the accessor kept the rule for this row.
  struct Case {
    const char* name;
    QString key;
    Value stored;
    std::function<bool(const SharedSettings&)> check;
  };
  // Rows are grouped by the rule an accessor follows. Enumerations need an exact-case string;
  // fractions must be above zero, so 0, negatives, NaN and -inf give the default while inf and 1.5
  // pass. A double that is present, even 0, is used as it is, and text reads as 0. Typed Booleans
  // accept only real Booleans, whereas plain ones also take numbers and "YES". Strings convert
  // numbers but not bytes. Presets must be JSON bytes holding an array of strings only.
  const std::vector<Case> cases = {
      // enumeration
      {"effect exact", SharedSettingsKey::videoEffect, QString("thermal"),
       [](auto& s) { return s.videoEffect() == VideoEffect::thermal; }},
      {"effect wrong case", SharedSettingsKey::videoEffect, QString("Thermal"),
       [](auto& s) { return s.videoEffect() == VideoEffect::none; }},
      {"effect not a string", SharedSettingsKey::videoEffect, qint64(5),
       [](auto& s) { return s.videoEffect() == VideoEffect::none; }},
      {"placement middle", SharedSettingsKey::overlayPlacement, QString("middle"),
       [](auto& s) { return s.overlayPlacement() == OverlayPlacement::bottomRight; }},
      {"placement topLeft", SharedSettingsKey::overlayPlacement, QString("topLeft"),
       [](auto& s) { return s.overlayPlacement() == OverlayPlacement::topLeft; }},
      {"pip placement", SharedSettingsKey::videoCameraPiPPlacement, QString("bottomLeft"),
       [](auto& s) { return s.videoCameraPiPPlacement() == OverlayPlacement::bottomLeft; }},
      {"alignment trailing", SharedSettingsKey::lowerThirdTextAlignment, QString("trailing"),
       [](auto& s) { return s.lowerThirdTextAlignment() == LowerThirdTextAlignment::trailing; }},
      {"alignment unknown", SharedSettingsKey::lowerThirdTextAlignment, QString("right"),
       [](auto& s) { return s.lowerThirdTextAlignment() == LowerThirdTextAlignment::center; }},
      // positive fraction
      {"fraction 0", SharedSettingsKey::overlayWidthFraction, 0.0,
       [](auto& s) { return s.overlayWidthFraction() == 0.32; }},
      {"fraction -0.5", SharedSettingsKey::overlayWidthFraction, -0.5,
       [](auto& s) { return s.overlayWidthFraction() == 0.32; }},
      {"fraction NaN", SharedSettingsKey::overlayWidthFraction, nan,
       [](auto& s) { return s.overlayWidthFraction() == 0.32; }},
      {"fraction infinite", SharedSettingsKey::overlayWidthFraction, inf,
       [](auto& s) { return std::isinf(s.overlayWidthFraction()); }},
      {"fraction -infinite", SharedSettingsKey::overlayWidthFraction, -inf,
       [](auto& s) { return s.overlayWidthFraction() == 0.32; }},
      {"fraction 0.5", SharedSettingsKey::overlayWidthFraction, 0.5,
       [](auto& s) { return s.overlayWidthFraction() == 0.5; }},
      {"fraction 1.5 (no upper bound)", SharedSettingsKey::overlayWidthFraction, 1.5,
       [](auto& s) { return s.overlayWidthFraction() == 1.5; }},
      {"fraction numeric string", SharedSettingsKey::videoCameraPiPWidthFraction, QString("0.4"),
       [](auto& s) { return s.videoCameraPiPWidthFraction() == 0.4; }},
      {"fraction text", SharedSettingsKey::videoCameraPiPWidthFraction, QString("wide"),
       [](auto& s) { return s.videoCameraPiPWidthFraction() == 0.26; }},
      // present double
      {"opacity 0 is present", SharedSettingsKey::lowerThirdBarOpacity, 0.0,
       [](auto& s) { return s.lowerThirdBarOpacity() == 0.0; }},
      {"opacity text reads 0", SharedSettingsKey::lowerThirdBarOpacity, QString("opaque"),
       [](auto& s) { return s.lowerThirdBarOpacity() == 0.0; }},
      {"opacity numeric string", SharedSettingsKey::lowerThirdBarOpacity, QString("0.25"),
       [](auto& s) { return s.lowerThirdBarOpacity() == 0.25; }},
      {"opacity Boolean", SharedSettingsKey::lowerThirdBarOpacity, true,
       [](auto& s) { return s.lowerThirdBarOpacity() == 1.0; }},
      {"opacity bytes reads 0", SharedSettingsKey::lowerThirdBarOpacity, QByteArray("x"),
       [](auto& s) { return s.lowerThirdBarOpacity() == 0.0; }},
      {"scroll speed", SharedSettingsKey::lowerThirdScrollSpeed, qint64(120),
       [](auto& s) { return s.lowerThirdScrollSpeed() == 120; }},
      // typed Boolean
      {"image enabled false", SharedSettingsKey::overlayImageEnabled, false,
       [](auto& s) { return !s.overlayImageEnabled(); }},
      {"image enabled as text", SharedSettingsKey::overlayImageEnabled, QString("no"),
       [](auto& s) { return s.overlayImageEnabled(); }},
      {"image enabled as number 0", SharedSettingsKey::overlayImageEnabled, qint64(0),
       [](auto& s) { return s.overlayImageEnabled(); }},
      {"safe area as text", SharedSettingsKey::lowerThirdGoogleMeetSafeArea, QString("yes"),
       [](auto& s) { return !s.lowerThirdGoogleMeetSafeArea(); }},
      {"safe area true", SharedSettingsKey::lowerThirdGoogleMeetSafeArea, true,
       [](auto& s) { return s.lowerThirdGoogleMeetSafeArea(); }},
      {"shadow false", SharedSettingsKey::lowerThirdTextShadowEnabled, false,
       [](auto& s) { return !s.lowerThirdTextShadowEnabled(); }},
      {"always scroll true", SharedSettingsKey::lowerThirdAlwaysScroll, true,
       [](auto& s) { return s.lowerThirdAlwaysScroll(); }},
      // plain Boolean
      {"plain true", SharedSettingsKey::lowerThirdEnabled, true,
       [](auto& s) { return s.plainBoolean(SharedSettingsKey::lowerThirdEnabled); }},
      {"plain number", SharedSettingsKey::weatherEnabled, qint64(2),
       [](auto& s) { return s.plainBoolean(SharedSettingsKey::weatherEnabled); }},
      {"plain YES string", SharedSettingsKey::rssFeedEnabled, QString("YES"),
       [](auto& s) { return s.plainBoolean(SharedSettingsKey::rssFeedEnabled); }},
      {"plain other string", SharedSettingsKey::rssFeedEnabled, QString("on"),
       [](auto& s) { return !s.plainBoolean(SharedSettingsKey::rssFeedEnabled); }},
      // string
      {"string", SharedSettingsKey::lowerThirdText, QString("Hello"),
       [](auto& s) { return s.lowerThirdText() == "Hello"; }},
      {"string from a number", SharedSettingsKey::lowerThirdText, qint64(42),
       [](auto& s) { return s.lowerThirdText() == "42"; }},
      {"string from bytes", SharedSettingsKey::lowerThirdBarColorHex, QByteArray("00FF00"),
       [](auto& s) { return s.lowerThirdBarColorHex() == "188A8A"; }},
      {"empty string stays empty", SharedSettingsKey::lowerThirdTextColorHex, QString(""),
       [](auto& s) { return s.lowerThirdTextColorHex() == ""; }},
      // JSON list
      {"presets", SharedSettingsKey::lowerThirdPresets, QByteArray(R"(["a","b \u2022"])"),
       [](auto& s) {
         return s.lowerThirdPresets() == QStringList{"a", QString::fromUtf8("b \xE2\x80\xA2")};
       }},
      {"presets not JSON", SharedSettingsKey::lowerThirdPresets, QByteArray("a,b"),
       [](auto& s) { return s.lowerThirdPresets().isEmpty(); }},
      {"presets mixed array", SharedSettingsKey::lowerThirdPresets, QByteArray(R"(["a",1])"),
       [](auto& s) { return s.lowerThirdPresets().isEmpty(); }},
      {"presets object", SharedSettingsKey::lowerThirdPresets, QByteArray(R"({"a":"b"})"),
       [](auto& s) { return s.lowerThirdPresets().isEmpty(); }},
      {"presets as a string", SharedSettingsKey::lowerThirdPresets, QString(R"(["a"])"),
       [](auto& s) { return s.lowerThirdPresets().isEmpty(); }},
  };
  // Each row gets a fresh store, so a stored value never leaks into the next row.
  for (const Case& c : cases) {
    auto store = std::make_shared<SettingsStore>();
    store->set(c.key, c.stored);
    EXPECT_TRUE(c.check(SharedSettings(store))) << c.name;
  }
}

TEST_F(SharedSettingsTest, SettersStoreWhatTheReadersRead) {
  settings_.setOverlayPlacement(OverlayPlacement::topRight);
  // The placement is stored as its raw string, the same form overlayPlacementFromRawValue reads
  // back.
  EXPECT_EQ(store_->object(SharedSettingsKey::overlayPlacement), std::optional<Value>(QString("topRight")));
  EXPECT_EQ(settings_.overlayPlacement(), OverlayPlacement::topRight);

  settings_.setLowerThirdVideoTitleText("Clip");
  settings_.setWeatherDisplayText("72°F Sunny");
  settings_.setNowPlayingDisplayText("Song — Artist");
  // Non-ASCII text and runs of spaces round-trip unchanged.
  settings_.setRSSFeedDisplayText("One   •   Two");
  EXPECT_EQ(settings_.lowerThirdVideoTitleText(), "Clip");
  EXPECT_EQ(settings_.weatherDisplayText(), "72°F Sunny");
  EXPECT_EQ(settings_.nowPlayingDisplayText(), "Song — Artist");
  EXPECT_EQ(settings_.rssFeedDisplayText(), "One   •   Two");

  const QStringList presets = {"Welcome", "Back \"soon\"", "Café"};
  // Presets are written as JSON bytes; an empty list writes "[]" instead of removing the key.
  settings_.setLowerThirdPresets(presets);
  EXPECT_EQ(settings_.lowerThirdPresets(), presets);
  settings_.setLowerThirdPresets({});
  EXPECT_EQ(store_->data(SharedSettingsKey::lowerThirdPresets), QByteArray("[]"));
  EXPECT_TRUE(settings_.lowerThirdPresets().isEmpty());

  // Without a suite the setters do nothing and the readers keep their defaults.
  SharedSettings none(nullptr);
  // A view without a store ignores the set, so the default bottomRight remains.
  none.setOverlayPlacement(OverlayPlacement::topLeft);
  EXPECT_EQ(none.overlayPlacement(), OverlayPlacement::bottomRight);
}

TEST_F(SharedSettingsTest, AWriteIsSeenByTheNextRead) {
  // Two views on one store: nothing is cached, so a write through the store or through either view
  // shows up in the next read.
  SharedSettings other(store_);
  EXPECT_EQ(settings_.videoEffect(), VideoEffect::none);
  store_->setString(SharedSettingsKey::videoEffect, "vhs");
  EXPECT_EQ(other.videoEffect(), VideoEffect::vhs);
  other.setOverlayPlacement(OverlayPlacement::bottomLeft);
  EXPECT_EQ(settings_.overlayPlacement(), OverlayPlacement::bottomLeft);
}

TEST(SharedSettingsSuiteTest, DefaultIsTheProcessSuiteAndTheContainerIsTheSharedOne) {
  SharedSettings settings;
  ASSERT_TRUE(settings.suite());
  // The default constructor picks the process-wide suite by its group identifier.
  EXPECT_EQ(settings.suite(), SettingsStore::suite("group.com.wexton.Vidlark"));
  const auto container = SharedSettings::containerURL();
  ASSERT_TRUE(container);
  // The container path is that same identifier placed under XDG_RUNTIME_DIR.
  EXPECT_EQ(*container, std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "group.com.wexton.Vidlark");
}

TEST(EnumerationsTest, PlacementsAndAlignmentsRoundTripTheirRawValues) {
  const std::vector<const char*> placements = {"topLeft", "topRight", "bottomLeft", "bottomRight"};
  // The sizes are asserted first so that indexing both lists stays in range.
  ASSERT_EQ(allOverlayPlacements.size(), placements.size());
  for (std::size_t i = 0; i < placements.size(); ++i) {
    EXPECT_EQ(rawValue(allOverlayPlacements[i]), placements[i]);
    // The QStringView overload must map raw values exactly as the string_view one does.
    EXPECT_EQ(overlayPlacementFromRawValue(QStringView(QString(placements[i]))), allOverlayPlacements[i]);
  }
  EXPECT_EQ(overlayPlacementFromRawValue(std::string_view("middle")), std::nullopt);
  // Raw values are case-sensitive, and unknown names give nullopt rather than a default.
  EXPECT_EQ(overlayPlacementFromRawValue(std::string_view("TopLeft")), std::nullopt);

  const std::vector<const char*> alignments = {"leading", "center", "trailing"};
  ASSERT_EQ(allLowerThirdTextAlignments.size(), alignments.size());
  for (std::size_t i = 0; i < alignments.size(); ++i) {
    EXPECT_EQ(rawValue(allLowerThirdTextAlignments[i]), alignments[i]);
    EXPECT_EQ(lowerThirdTextAlignmentFromRawValue(std::string_view(alignments[i])), allLowerThirdTextAlignments[i]);
  }
  EXPECT_EQ(lowerThirdTextAlignmentFromRawValue(std::string_view("centre")), std::nullopt);
}

}  // namespace
}  // namespace vidlark
