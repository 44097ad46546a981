/*
 * Drives a LowerThirdGroup widget against an in-memory settings store and checks what it writes
 * and shows. The fixture binds each lower-third setting to one store, then make() builds the group
 * from those bindings, the fixture's flags and preset list, and a callback that counts design
 * openings. The group writes the flags and the list back, which is how tests see popovers and
 * sheets open and close. Tests change state either through a binding or straight through the
 * store, and some record the store's changed signal to check which keys a click writes and in what
 * order.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "lowerthird/ColorSwatch.h"
#include "lowerthird/LowerThirdGroup.h"
#include "lowerthird/LowerThirdPresetsSheet.h"
#include "platform/desktop/EmojiPalette.h"
#include "platform/settings/SettingsStore.h"
#include "settings/SharedSettings.h"
#include "settings/TextLimits.h"
#include "tests/lowerthird/QtPrinters.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::lowerthird {
namespace {

using settings::BoundSetting;
using vidlark::test::waitUntil;

// Keys the tests also write straight into the store; the video-title key has no binding in the
// fixture, so the store is its only way in.
const QString kWeather = QStringLiteral("weatherEnabled");
const QString kNowPlaying = QStringLiteral("nowPlayingEnabled");
const QString kFeed = QStringLiteral("rssFeedEnabled");
const QString kVideoTitle = QStringLiteral("lowerThirdVideoTitleEnabled");

class LowerThirdGroupTest : public ::testing::Test {
 protected:
  // Call only after seeding the store, since the group reads the settings when it is built; the
  // cut-text test depends on that.
  void make() {
    group_ = std::make_unique<LowerThirdGroup>(
        LowerThirdGroupRecord{enabled_, text_, barColour_, textColour_, opacity_, alignment_, weather_, nowPlaying_,
                              feed_, showQuickColors_, showQuickTextColors_, showManagePresets_, focused_, presets_},
        SharedSettings(store_), [this] { ++designOpened_; });
    group_->resize(420, 120);
  }

  // Lists a menu's entries in order, with each separator as "—" so expected lists show where a
  // divider falls; texts stay raw, so a literal "&" appears doubled.
  QStringList actionTitles(QMenu* menu) const {
    QStringList titles;
    for (QAction* action : menu->actions()) {
      titles << (action->isSeparator() ? QStringLiteral("—") : action->text());
    }
    return titles;
  }

  // Returns the first action whose raw text equals title, or nullptr if none does; a title holding
  // "&" would have to be passed as "&&".
  QAction* action(QMenu* menu, const QString& title) const {
    for (QAction* entry : menu->actions()) {
      if (entry->text() == title) {
        return entry;
      }
    }
    return nullptr;
  }

  // Declared before the bindings so it exists when they are built; every binding and the
  // SharedSettings in make() share this one store.
  std::shared_ptr<settings::SettingsStore> store_ = std::make_shared<settings::SettingsStore>();
  BoundSetting<bool> enabled_{store_, QStringLiteral("lowerThirdEnabled"), false};
  BoundSetting<QString> text_{store_, QStringLiteral("lowerThirdText"), QString()};
  BoundSetting<QString> barColour_{store_, QStringLiteral("lowerThirdBarColorHex"), QStringLiteral("188A8A")};
  BoundSetting<QString> textColour_{store_, QStringLiteral("lowerThirdTextColorHex"), QStringLiteral("FFFFFF")};
  BoundSetting<double> opacity_{store_, QStringLiteral("lowerThirdBarOpacity"), 1.0};
  BoundSetting<QString> alignment_{store_, QStringLiteral("lowerThirdTextAlignment"), QStringLiteral("center")};
  BoundSetting<bool> weather_{store_, kWeather, false};
  BoundSetting<bool> nowPlaying_{store_, kNowPlaying, false};
  BoundSetting<bool> feed_{store_, kFeed, false};
  // The group sets each of these to true while its popover or sheet is open and back to false when
  // it closes; focused_ turns true when the emoji button asks for the text field.
  bool showQuickColors_ = false;
  bool showQuickTextColors_ = false;
  bool showManagePresets_ = false;
  bool focused_ = false;
  // The group appends saved presets here as well as storing them through SharedSettings.
  QStringList presets_;
  // Counts calls of the design callback passed to make().
  int designOpened_ = 0;
  // Declared last so it is destroyed first, before the store and bindings it refers to.
  std::unique_ptr<LowerThirdGroup> group_;
};

TEST_F(LowerThirdGroupTest, TypedTextTakesAtMost2000CharactersAndALongerStoredTextIsCutOnce) {
  // 32766 characters is far past the typed limit, so building the group must shorten this text.
  store_->setString(QStringLiteral("lowerThirdText"), QString(32766, QLatin1Char('x')));
  make();
  QLineEdit* field = group_->textField();
  EXPECT_EQ(field->maxLength(), TextLimits::typedText);
  // The cut keeps typedText − 1 characters and adds one ellipsis, so the result is exactly
  // typedText long: with a limit of 2000 it is 1999 x's and "…".
  const QString cut = QString(TextLimits::typedText - 1, QLatin1Char('x')) + QChar(0x2026);
  // The shortened text is written back to the setting, not only shown in the field.
  EXPECT_EQ(text_.value(), cut);
  EXPECT_EQ(field->text(), cut);

  // A preset longer than the field takes is cut the same way when applied.
  group_->applyPreset(QString(3000, QLatin1Char('p')));
  // The 3000-character preset is cut the same way, to 1999 p's and an ellipsis for a limit of
  // 2000.
  EXPECT_EQ(text_.value(), QString(TextLimits::typedText - 1, QLatin1Char('p')) + QChar(0x2026));
}

TEST_F(LowerThirdGroupTest, GoldSwatchStoresItsHexAndClosesThePopover) {
  make();
  group_->show();
  // Clicking the bar colour button opens the popover and sets showQuickColors_.
  group_->barColorButton()->click();
  ASSERT_NE(group_->colorPopover(), nullptr);
  EXPECT_TRUE(showQuickColors_);
  ColorSwatchButton* gold = group_->colorPopover()->swatch(QStringLiteral("FFD100"));
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(gold->toolTip(), QStringLiteral("Gold"));
  gold->click();
  // The hex is stored in the same form as the defaults, six digits with no "#".
  EXPECT_EQ(store_->string(QStringLiteral("lowerThirdBarColorHex")), QStringLiteral("FFD100"));
  EXPECT_FALSE(showQuickColors_);
  // The flag drops at once but the popover goes away later, hence the wait.
  EXPECT_TRUE(waitUntil([&] { return group_->colorPopover() == nullptr; }));
  // The text colour has its own popover and setting.
  group_->textColorButton()->click();
  EXPECT_TRUE(showQuickTextColors_);
  group_->colorPopover()->swatch(QStringLiteral("000000"))->click();
  EXPECT_EQ(store_->string(QStringLiteral("lowerThirdTextColorHex")), QStringLiteral("000000"));
  // Picking a text colour leaves the bar colour as it was.
  EXPECT_EQ(store_->string(QStringLiteral("lowerThirdBarColorHex")), QStringLiteral("FFD100"));
  EXPECT_FALSE(showQuickTextColors_);
}

TEST_F(LowerThirdGroupTest, TextOverrideClearsTheThreeModesInOrderEvenWithTheBarOff) {
  store_->setBool(kWeather, true);
  store_->setBool(kNowPlaying, true);
  store_->setBool(kFeed, true);
  store_->setBool(kVideoTitle, true);
  make();
  // The bar stays off, yet the override button is shown and enabled.
  EXPECT_FALSE(enabled_.value());
  EXPECT_FALSE(group_->overrideButton()->isHidden());
  EXPECT_TRUE(group_->presetsButton()->isHidden());
  EXPECT_TRUE(group_->overrideButton()->isEnabled());
  QStringList written;
  // Records each key the store reports changed, in order.
  QObject::connect(store_.get(), &settings::SettingsStore::changed, [&](const QString& key) { written << key; });
  group_->overrideButton()->click();
  // Exactly these three keys in this order; the video-title key is never written.
  EXPECT_EQ(written, (QStringList{kWeather, kNowPlaying, kFeed}));
  EXPECT_TRUE(store_->boolean(kVideoTitle));
  // With the modes cleared, the override button gives way to the presets button.
  EXPECT_TRUE(group_->overrideButton()->isHidden());
  EXPECT_FALSE(group_->presetsButton()->isHidden());
}

TEST_F(LowerThirdGroupTest, PlaceholderAndDisabledRowsPerState) {
  // Each row sets the bar and the three modes, then expects a placeholder and whether text entry
  // is allowed; with several modes on, RSS Feed outranks Now Playing, which outranks Weather.
  const struct {
    bool enabled, weather, nowPlaying, feed;
    const char* placeholder;
    bool textEnabled;
  } cases[] = {
      {true, false, false, false, "Text shown in the bar", true},
      {false, false, false, false, "Text shown in the bar", false},
      {true, true, false, false, "Weather mode is on", false},
      {true, true, true, false, "Now Playing mode is on", false},
      {true, true, false, true, "RSS Feed mode is on", false},
      {true, false, true, true, "RSS Feed mode is on", false},
  };
  // One group serves every row, so each row also checks that the widget follows later setting
  // changes.
  make();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.placeholder);
    enabled_ = c.enabled;
    weather_ = c.weather;
    nowPlaying_ = c.nowPlaying;
    feed_ = c.feed;
    EXPECT_EQ(group_->textField()->placeholderText(), QString::fromUtf8(c.placeholder));
    // Text and emoji are disabled whenever the bar is off or any of the three modes is on.
    EXPECT_EQ(group_->textField()->isEnabled(), c.textEnabled);
    EXPECT_EQ(group_->emojiButton()->isEnabled(), c.textEnabled);
    // The transparency row follows the bar switch alone.
    EXPECT_EQ(group_->transparencyRow()->isEnabled(), c.enabled);
    // The colour, alignment and design buttons work whatever the state.
    EXPECT_TRUE(group_->barColorButton()->isEnabled());
    EXPECT_TRUE(group_->alignmentButton(LowerThirdTextAlignment::leading)->isEnabled());
    EXPECT_TRUE(group_->designButton()->isEnabled());
  }
  // The video-title mode alone disables nothing.
  enabled_ = true;
  weather_ = false;
  nowPlaying_ = false;
  feed_ = false;
  // Written through the store, since no binding exists for this key.
  store_->setBool(kVideoTitle, true);
  EXPECT_TRUE(group_->textField()->isEnabled());
  // The design button only calls the callback passed to make().
  group_->designButton()->click();
  EXPECT_EQ(designOpened_, 1);
}

TEST_F(LowerThirdGroupTest, TransparencyMappingAndLabel) {
  const struct {
    double opacity;
    const char* label;
  } labels[] = {{1.0, "0%"}, {0.9, "10%"}, {0.8, "20%"}, {0.75, "25%"}, {0.1, "90%"}, {0.333, "66%"}};
  for (const auto& c : labels) {
    SCOPED_TRACE(c.opacity);
    EXPECT_EQ(LowerThirdGroup::transparencyLabelText(c.opacity), QString::fromLatin1(c.label));
  }
  // The bar is switched on first so the transparency row is enabled when the slider moves.
  store_->setBool(QStringLiteral("lowerThirdEnabled"), true);
  make();
  QStringList written;
  QObject::connect(store_.get(), &settings::SettingsStore::changed, [&](const QString& key) { written << key; });
  // The model's value is shown and not written back.
  opacity_ = 0.75;
  EXPECT_EQ(group_->transparencyLabel()->text(), QStringLiteral("25%"));
  // The slider counts transparency in tenths of a percent: 25% is 250.
  EXPECT_EQ(group_->transparencySlider()->value(), 250);
  // The single change is the binding's own write; showing the new value writes nothing back.
  EXPECT_EQ(written.size(), 1);
  // Fully right stores an opacity of 0.1, once.
  written.clear();
  // Moving to the maximum writes the opacity key once, and the stored value is 0.1, so the slider
  // ends at 90% transparency.
  group_->transparencySlider()->setValue(group_->transparencySlider()->maximum());
  EXPECT_EQ(written, QStringList{QStringLiteral("lowerThirdBarOpacity")});
  EXPECT_NEAR(store_->doubleValue(QStringLiteral("lowerThirdBarOpacity")), 0.1, 1e-12);
  EXPECT_EQ(group_->transparencyLabel()->text(), QStringLiteral("90%"));
}

TEST_F(LowerThirdGroupTest, AlignmentButtonsSelectTheStoredCaseExactly) {
  make();
  // Each button stores its case's raw value and leaves only itself checked.
  for (LowerThirdTextAlignment alignment : allLowerThirdTextAlignments) {
    group_->alignmentButton(alignment)->click();
    const std::string_view raw = rawValue(alignment);
    EXPECT_EQ(store_->string(QStringLiteral("lowerThirdTextAlignment")), QString::fromLatin1(raw.data(), raw.size()));
    for (LowerThirdTextAlignment other : allLowerThirdTextAlignments) {
      EXPECT_EQ(group_->alignmentButton(other)->isChecked(), other == alignment);
    }
  }
  EXPECT_EQ(group_->alignmentButton(LowerThirdTextAlignment::trailing)->toolTip(), QStringLiteral("Align Trailing"));
  // A stored value that names no case selects nothing.
  alignment_ = QStringLiteral("Center");
  for (LowerThirdTextAlignment alignment : allLowerThirdTextAlignments) {
    EXPECT_FALSE(group_->alignmentButton(alignment)->isChecked());
  }
}

TEST_F(LowerThirdGroupTest, PresetsMenuAppliesSavesAndManages) {
  make();
  // With no presets the menu starts with a placeholder entry and has no separator.
  EXPECT_EQ(actionTitles(group_->presetsMenu()),
            (QStringList{"No presets yet", "Save Current Text as Preset", "Manage Presets…"}));
  // Saving is off for empty text and for text of only spaces.
  EXPECT_FALSE(action(group_->presetsMenu(), "Save Current Text as Preset")->isEnabled());
  text_ = QStringLiteral("   ");
  EXPECT_FALSE(action(group_->presetsMenu(), "Save Current Text as Preset")->isEnabled());

  text_ = QStringLiteral("  Welcome & hello  ");
  // The saved text is trimmed, so "  Welcome & hello  " is stored as "Welcome & hello".
  action(group_->presetsMenu(), "Save Current Text as Preset")->trigger();
  group_->saveCurrentTextAsPreset();  // the same text again adds nothing
  text_ = QStringLiteral("welcome & hello");
  group_->saveCurrentTextAsPreset();  // differs in case: a further preset
  EXPECT_EQ(presets_, (QStringList{"Welcome & hello", "welcome & hello"}));
  // The same list is written to the shared settings.
  EXPECT_EQ(SharedSettings(store_).lowerThirdPresets(), presets_);
  // Once presets exist a separator parts them from the commands, and each "&" is doubled so Qt
  // shows it as a character rather than a mnemonic.
  EXPECT_EQ(actionTitles(group_->presetsMenu()), (QStringList{"Welcome && hello", "welcome && hello", "—",
                                                              "Save Current Text as Preset", "Manage Presets…"}));

  // Applying switches weather and now playing off and types the preset; RSS stays as it is.
  store_->setBool(kNowPlaying, true);
  store_->setBool(kFeed, true);
  group_->applyPreset(QStringLiteral("Welcome & hello"));
  EXPECT_FALSE(store_->boolean(kNowPlaying));
  EXPECT_TRUE(store_->boolean(kFeed));
  EXPECT_EQ(store_->string(QStringLiteral("lowerThirdText")), QStringLiteral("Welcome & hello"));

  store_->setBool(kFeed, false);
  // Opens the manage sheet; showManagePresets_ follows it.
  action(group_->presetsMenu(), "Manage Presets…")->trigger();
  ASSERT_NE(group_->presetsSheet(), nullptr);
  EXPECT_TRUE(showManagePresets_);
  // Done closes the sheet and clears the flag.
  group_->presetsSheet()->doneButton()->click();
  EXPECT_FALSE(showManagePresets_);
}

TEST_F(LowerThirdGroupTest, PresetEntriesAreOneShortLineAndApplyTheWholeText) {
  QString longText;
  // About 300 characters of repeated words, far wider than one menu entry.
  while (longText.size() < 300) {
    longText += QStringLiteral("Breaking news from the studio ");
  }
  longText.truncate(300);
  const QString tabbed = QStringLiteral("Tab\there & there\nnext\r\x1b.");
  presets_ = {longText, tabbed};
  make();
  QMenu* menu = group_->presetsMenu();
  const QFontMetrics metrics = menu->fontMetrics();
  const QList<QAction*> entries = menu->actions();
  ASSERT_GE(entries.size(), 2);

  const QString shortened = entries[0]->text();
  // The shown text ends in an ellipsis and keeps a prefix of the preset.
  EXPECT_TRUE(shortened.endsWith(QChar(0x2026))) << shortened.toStdString();
  EXPECT_TRUE(longText.startsWith(shortened.chopped(1)));
  // kPresetEntryWidth caps each entry's width in pixels.
  EXPECT_LE(metrics.horizontalAdvance(shortened), LowerThirdGroup::kPresetEntryWidth);
  // Control characters show as spaces, so nothing reaches the shortcut column; "&" stays a character.
  EXPECT_EQ(entries[1]->text(), QStringLiteral("Tab here && there next  ."));
  // The menu stays narrow however long a preset is.
  EXPECT_LT(menu->sizeHint().width(), 2 * LowerThirdGroup::kPresetEntryWidth);
  EXPECT_LT(menu->sizeHint().width(), metrics.horizontalAdvance(longText) / 2);

  // An entry applies its preset as it is stored.
  entries[0]->trigger();
  EXPECT_EQ(store_->string(QStringLiteral("lowerThirdText")), longText);
  // The menu is fetched again and its second entry applies the tabbed preset with its control
  // characters intact.
  group_->presetsMenu()->actions()[1]->trigger();
  EXPECT_EQ(store_->string(QStringLiteral("lowerThirdText")), tabbed);
}

TEST_F(LowerThirdGroupTest, EmojiGridInsertsAtTheCursor) {
  // The bar is on so the text field and emoji button are enabled.
  store_->setBool(QStringLiteral("lowerThirdEnabled"), true);
  make();
  group_->show();
  // Each typed change reaches the setting at once.
  QTest::keyClicks(group_->textField(), QStringLiteral("Hi there"));
  EXPECT_EQ(store_->string(QStringLiteral("lowerThirdText")), QStringLiteral("Hi there"));
  group_->textField()->setCursorPosition(2);
  // The emoji button also asks for focus on the text field, which sets focused_.
  group_->emojiButton()->click();
  EXPECT_TRUE(focused_);
  // The palette appears later, not during the click.
  ASSERT_TRUE(waitUntil([&] { return group_->emojiPalette() != nullptr; }));
  // Any palette entry would do; the expected text is built from the same string.
  const QString wave = desktop::EmojiPalette::emoji().at(16);
  group_->emojiPalette()->buttonFor(wave)->click();
  // Inserted at cursor position 2, between "Hi" and " there".
  EXPECT_EQ(store_->string(QStringLiteral("lowerThirdText")), QStringLiteral("Hi") + wave + QStringLiteral(" there"));
  // Picking an emoji closes the palette.
  EXPECT_TRUE(waitUntil([&] { return group_->emojiPalette() == nullptr; }));
}

}  // namespace
}  // namespace vidlark::lowerthird
