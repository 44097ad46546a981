/*
 * Drives the design panel with real weather, now-playing and feed services on the live-data
 * fixture. Each test seeds the settings store, builds the services and the panel, then clicks
 * controls or writes settings directly. It checks what the store holds, which fields are enabled
 * or shown, the status and caption texts, and what the preview bar receives. The four display
 * modes are mutually exclusive when turned on from the panel. Several tests record the store's
 * changed signal to check the order and count of writes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <memory>

#include "lowerthird/LowerThirdBarPreviewWidget.h"
#include "lowerthird/LowerThirdDesignPanel.h"
#include "lowerthird/NowPlayingService.h"
#include "lowerthird/RSSFeedService.h"
#include "lowerthird/WeatherService.h"
#include "tests/lowerthird/LiveDataFixture.h"
#include "tests/lowerthird/QtPrinters.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::lowerthird {
namespace {

using vidlark::test::waitUntil;

// The stored keys of the four display modes.
const QString kWeather = QStringLiteral("weatherEnabled");
const QString kNowPlaying = QStringLiteral("nowPlayingEnabled");
const QString kFeed = QStringLiteral("rssFeedEnabled");
const QString kVideoTitle = QStringLiteral("lowerThirdVideoTitleEnabled");

class LowerThirdDesignPanelTest : public test::LiveDataFixture {
 protected:
  // The services read their stored lines when made, so the store is seeded first.
  void make() {
    // The panel is built on references to the services, so it is destroyed before they are
    // replaced.
    panel_.reset();
    // Both weather endpoints point at the local server's root.
    weather_ = std::make_unique<WeatherService>(settings_, fetcher_, timers_,
                                                WeatherEndpoints{server_.url(""), server_.url("")});
    // A D-Bus connection under a name never opened, so it is not connected.
    nowPlaying_ = std::make_unique<NowPlayingService>(settings_, QDBusConnection(QStringLiteral("none")), timers_);
    rss_ = std::make_unique<RSSFeedService>(settings_, fetcher_, timers_);
    panel_ = std::make_unique<LowerThirdDesignPanel>(*weather_, *nowPlaying_, *rss_, store_);
  }

  // Is the control shown, as far as the panel decides it?
  bool shown(QWidget* widget) const { return !widget->isHidden() && widget->isVisibleTo(panel_.get()); }

  std::unique_ptr<WeatherService> weather_;
  std::unique_ptr<NowPlayingService> nowPlaying_;
  std::unique_ptr<RSSFeedService> rss_;
  // Declared last, so it is destroyed before the services it refers to.
  std::unique_ptr<LowerThirdDesignPanel> panel_;
};

TEST_F(LowerThirdDesignPanelTest, TurningAModeOnTurnsTheOthersOffInOrder) {
  const struct {
    const QString& mode;
    // A getter of the mode's switch, called on the panel made in each case.
    QCheckBox* (LowerThirdDesignPanel::*toggle)() const;
    QStringList turnedOff;
  } cases[] = {
      {kNowPlaying, &LowerThirdDesignPanel::nowPlayingToggle, {kWeather, kFeed, kVideoTitle}},
      {kWeather, &LowerThirdDesignPanel::weatherToggle, {kNowPlaying, kFeed, kVideoTitle}},
      {kFeed, &LowerThirdDesignPanel::feedToggle, {kNowPlaying, kWeather, kVideoTitle}},
      {kVideoTitle, &LowerThirdDesignPanel::videoTitleToggle, {kNowPlaying, kWeather, kFeed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode.toStdString());
    // A fresh store for each case, with the shared settings rebound to it before the services read
    // it.
    store_ = std::make_shared<settings::SettingsStore>();
    settings_ = SharedSettings(store_);
    for (const QString& key : {kWeather, kNowPlaying, kFeed, kVideoTitle}) {
      // Every other mode is on and this one off, so the click turns it on.
      store_->setBool(key, key != c.mode);
    }
    // Connected before the panel's own settings, so writes are seen in the order they are made.
    QStringList written;
    QObject::connect(store_.get(), &settings::SettingsStore::changed, [&](const QString& key) { written << key; });
    make();
    (panel_.get()->*c.toggle)()->click();
    // The clicked mode is written first, then the others in a fixed order (now playing, weather,
    // feed, video title), skipping the clicked one.
    EXPECT_EQ(written, QStringList{c.mode} + c.turnedOff);
    for (const QString& key : {kWeather, kNowPlaying, kFeed, kVideoTitle}) {
      EXPECT_EQ(store_->boolean(key), key == c.mode) << key.toStdString();
    }
  }
}

TEST_F(LowerThirdDesignPanelTest, TurningAModeOffTurnsNothingOn) {
  store_->setBool(kWeather, true);
  make();
  // Weather was on, so this click turns it off and writes nothing else on.
  panel_->weatherToggle()->click();
  for (const QString& key : {kWeather, kNowPlaying, kFeed, kVideoTitle}) {
    EXPECT_FALSE(store_->boolean(key)) << key.toStdString();
  }
  // With all modes off the preview shows the typed text, or the placeholder.
  EXPECT_EQ(panel_->previewBar().text, QString());
  // Empty text leaves the preview to show this placeholder.
  EXPECT_EQ(panel_->previewBar().placeholder, QStringLiteral("Lower-third text appears here"));
  store_->setString(QStringLiteral("lowerThirdText"), QStringLiteral("Typed"));
  // The panel follows the store live; no rebuild is needed.
  EXPECT_EQ(panel_->preview()->view().text, QStringLiteral("Typed"));
}

TEST_F(LowerThirdDesignPanelTest, EnabledFieldsPerState) {
  const struct {
    bool weather, nowPlaying, feed;
    bool zip, feedURL, alwaysScroll;
  } cases[] = {
      {false, false, false, false, false, true}, {true, false, false, true, false, true},
      {true, true, false, false, false, true},   {true, false, true, false, true, false},
      {false, false, true, false, true, false},  {false, true, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weather << c.nowPlaying << c.feed);
    store_ = std::make_shared<settings::SettingsStore>();
    settings_ = SharedSettings(store_);
    store_->setBool(kWeather, c.weather);
    store_->setBool(kNowPlaying, c.nowPlaying);
    store_->setBool(kFeed, c.feed);
    // Stored on, so the checks below show the switch keeps a value it cannot change.
    store_->setBool(QStringLiteral("lowerThirdAlwaysScroll"), true);
    make();
    EXPECT_EQ(panel_->zipField()->isEnabled(), c.zip);
    EXPECT_EQ(panel_->feedField()->isEnabled(), c.feedURL);
    EXPECT_EQ(panel_->alwaysScrollToggle()->isEnabled(), c.alwaysScroll);
    // A disabled switch keeps its stored value; RSS forces the preview to scroll regardless.
    EXPECT_TRUE(panel_->alwaysScrollToggle()->isChecked());
    EXPECT_TRUE(panel_->previewBar().alwaysScroll);
  }
}

TEST_F(LowerThirdDesignPanelTest, WeatherOnAfterFeedSwapsTheEnabledFields) {
  store_->setBool(kFeed, true);
  make();
  EXPECT_TRUE(panel_->feedField()->isEnabled());
  EXPECT_FALSE(panel_->zipField()->isEnabled());
  // Turning weather on turns the feed off and moves the enabled field from feed URL to ZIP.
  panel_->weatherToggle()->click();
  EXPECT_FALSE(store_->boolean(kFeed));
  EXPECT_FALSE(panel_->feedField()->isEnabled());
  EXPECT_TRUE(panel_->zipField()->isEnabled());
}

TEST_F(LowerThirdDesignPanelTest, StatusLinesFollowTheServices) {
  // Seeded before make(), since the services read these lines only when they are made.
  store_->setString(QStringLiteral("weatherDisplayText"), QStringLiteral("Town, ST: 50°F Clear"));
  store_->setString(QStringLiteral("nowPlayingDisplayText"), QStringLiteral("Song — Band"));
  store_->setString(QStringLiteral("rssFeedDisplayText"), QStringLiteral("One   •   Two"));
  make();
  // Nothing is shown for modes that are off.
  for (QWidget* widget :
       {static_cast<QWidget*>(panel_->nowPlayingStatus()), panel_->weatherRow(),
        static_cast<QWidget*>(panel_->weatherError()), panel_->feedRow(), static_cast<QWidget*>(panel_->feedError()),
        static_cast<QWidget*>(panel_->videoTitleCaption())}) {
    EXPECT_FALSE(shown(widget));
  }

  // A direct store write, with no click, is enough for the panel to show the now-playing line.
  store_->setBool(kNowPlaying, true);
  EXPECT_TRUE(shown(panel_->nowPlayingStatus()));
  EXPECT_EQ(panel_->nowPlayingStatus()->text(), QStringLiteral("Song — Band"));
  EXPECT_EQ(panel_->previewBar().text, QStringLiteral("Song — Band"));

  store_->setBool(kWeather, true);
  EXPECT_FALSE(shown(panel_->nowPlayingStatus()));
  EXPECT_TRUE(shown(panel_->weatherRow()));
  EXPECT_EQ(panel_->weatherStatus()->text(), QStringLiteral("Town, ST: 50°F Clear"));
  EXPECT_FALSE(shown(panel_->weatherError()));
  // A failed refresh shows its message in red and keeps the last good line.
  server_.route("/us/99999", 404, "{}", "application/json");
  weather_->refresh(QStringLiteral("99999"));
  // The fetch is asynchronous; the wait spins the event loop until the service records the error.
  ASSERT_TRUE(waitUntil([&] { return weather_->lastError().has_value(); }));
  EXPECT_TRUE(shown(panel_->weatherError()));
  // The red label shows the service's own message unchanged.
  EXPECT_EQ(panel_->weatherError()->text(), *weather_->lastError());
  EXPECT_EQ(panel_->weatherStatus()->text(), QStringLiteral("Town, ST: 50°F Clear"));

  store_->setBool(kFeed, true);
  EXPECT_FALSE(shown(panel_->weatherRow()));
  EXPECT_TRUE(shown(panel_->feedRow()));
  EXPECT_EQ(panel_->feedStatus()->text(), QStringLiteral("One   •   Two"));
  EXPECT_EQ(panel_->previewBar().text, QStringLiteral("One   •   Two"));

  // The video title: with no video the bar falls back to the typed text.
  store_->setString(QStringLiteral("lowerThirdText"), QStringLiteral("Typed"));
  store_->setBool(kVideoTitle, true);
  EXPECT_TRUE(shown(panel_->videoTitleCaption()));
  EXPECT_EQ(panel_->videoTitleCaption()->text(),
            QStringLiteral("No video playing — the bar shows your typed text until one starts."));
  // With the title text still empty, the bar falls back to the typed text.
  EXPECT_EQ(panel_->previewBar().text, QStringLiteral("Typed"));
  store_->setString(QStringLiteral("lowerThirdVideoTitleText"), QStringLiteral("Keynote"));
  EXPECT_EQ(panel_->videoTitleCaption()->text(), QStringLiteral("Now showing: Keynote"));
  EXPECT_EQ(panel_->previewBar().text, QStringLiteral("Keynote"));
}

TEST_F(LowerThirdDesignPanelTest, ScrollCaptionAndTooltipPerState) {
  make();
  EXPECT_EQ(panel_->scrollCaption()->text(),
            QStringLiteral("Only kicks in when the text is too long to fit the bar — short text stays put."));
  panel_->alwaysScrollToggle()->click();
  EXPECT_TRUE(store_->boolean(QStringLiteral("lowerThirdAlwaysScroll")));
  EXPECT_EQ(panel_->scrollCaption()->text(),
            QStringLiteral("Text scrolls continuously regardless of length, at the speed set above."));
  store_->setBool(kFeed, true);
  EXPECT_EQ(panel_->scrollCaption()->text(),
            QStringLiteral("The RSS ticker always scrolls, regardless of this setting."));
  EXPECT_EQ(panel_->alwaysScrollToggle()->toolTip(),
            QStringLiteral("The RSS ticker always scrolls regardless of this setting."));
}

TEST_F(LowerThirdDesignPanelTest, RefreshNowUsesWhatTheServiceAccepted) {
  // A 404 still counts as a request reaching the server, so it can be counted.
  server_.route("/us/12345", 404, "{}", "application/json");
  make();
  // Nothing accepted yet: nothing is asked.
  panel_->weatherRefreshButton()->click();
  panel_->feedRefreshButton()->click();
  // Lets anything queued by the clicks go out before the log is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(server_.requests().isEmpty());

  // The main window hands the service what the field holds; a four-digit ZIP is not accepted.
  weather_->update(true, QStringLiteral("12345"));
  ASSERT_TRUE(waitUntil([&] { return server_.requests().size() == 1; }));
  store_->setString(QStringLiteral("weatherZipCode"), QStringLiteral("1234"));
  // "1234" is refused, so the service keeps 12345 and the refresh asks for /us/12345 again.
  weather_->update(true, QStringLiteral("1234"));
  panel_->weatherRefreshButton()->click();
  ASSERT_TRUE(waitUntil([&] { return server_.requests().size() == 2; }));
  EXPECT_EQ(targets(), (QStringList{"/us/12345", "/us/12345"}));
  // The field shows what the store holds, not what the service accepted.
  EXPECT_EQ(panel_->zipField()->text(), QStringLiteral("1234"));
}

TEST_F(LowerThirdDesignPanelTest, RefreshNowButtonsKeepTheirOwnWidth) {
  make();
  // Shown so layouts run and widths are real.
  panel_->show();
  const struct {
    const QString& mode;
    QPushButton* (LowerThirdDesignPanel::*button)() const;
    QWidget* (LowerThirdDesignPanel::*row)() const;
  } cases[] = {
      {kWeather, &LowerThirdDesignPanel::weatherRefreshButton, &LowerThirdDesignPanel::weatherRow},
      {kFeed, &LowerThirdDesignPanel::feedRefreshButton, &LowerThirdDesignPanel::feedRow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode.toStdString());
    // Turning the mode on shows its row; nothing turns the earlier mode off here.
    store_->setBool(c.mode, true);
    QPushButton* button = (panel_.get()->*c.button)();
    QWidget* row = (panel_.get()->*c.row)();
    // No status line yet: the button alone in its row.
    ASSERT_TRUE(waitUntil([&] { return row->isVisible() && row->width() > 0; }));
    QApplication::processEvents();
    EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(button->width(), button->sizeHint().width());
    // A Fixed policy at the size hint keeps the button narrow rather than stretched across the
    // row.
    EXPECT_LT(button->width(), row->width() / 2);
    EXPECT_EQ(button->x(), 0);
  }
}

TEST_F(LowerThirdDesignPanelTest, SpeedSliderAndLabel) {
  // The label truncates: 135.7 shows as 135, not 136.
  EXPECT_EQ(LowerThirdDesignPanel::speedLabelText(135.7), QStringLiteral("135 pt/s"));
  EXPECT_EQ(LowerThirdDesignPanel::speedLabelText(90), QStringLiteral("90 pt/s"));
  make();
  // With nothing stored, the speed is 90.
  EXPECT_EQ(panel_->speedLabel()->text(), QStringLiteral("90 pt/s"));

  // A value the model set is shown, never written back.
  QStringList written;
  QObject::connect(store_.get(), &settings::SettingsStore::changed, [&](const QString& key) { written << key; });
  store_->setDouble(QStringLiteral("lowerThirdScrollSpeed"), 135.7);
  EXPECT_EQ(panel_->speedLabel()->text(), QStringLiteral("135 pt/s"));
  // The slider counts hundredths of a point per second: 135.7 gives 13570.
  EXPECT_EQ(panel_->speedSlider()->value(), 13570);
  // Only the model's own write is seen; moving the slider to match wrote nothing back.
  EXPECT_EQ(written, QStringList{QStringLiteral("lowerThirdScrollSpeed")});
  EXPECT_DOUBLE_EQ(store_->doubleValue(QStringLiteral("lowerThirdScrollSpeed")), 135.7);

  // A user's move stores once.
  written.clear();
  // 24000 hundredths is stored as 240.
  panel_->speedSlider()->setValue(24000);
  EXPECT_EQ(written, QStringList{QStringLiteral("lowerThirdScrollSpeed")});
  EXPECT_DOUBLE_EQ(store_->doubleValue(QStringLiteral("lowerThirdScrollSpeed")), 240);
  EXPECT_EQ(panel_->preview()->view().scrollSpeed, 240);
}

TEST_F(LowerThirdDesignPanelTest, PreviewTakesTheStoredLook) {
  store_->setString(QStringLiteral("lowerThirdTextAlignment"), QStringLiteral("justified"));
  store_->setString(QStringLiteral("lowerThirdBarColorHex"), QStringLiteral("D32F2F"));
  store_->setDouble(QStringLiteral("lowerThirdBarOpacity"), 0.5);
  store_->setBool(QStringLiteral("lowerThirdTextShadowEnabled"), false);
  store_->setBool(QStringLiteral("lowerThirdPreviewFrozen"), true);
  store_->setBool(kWeather, true);
  make();
  const LowerThirdBarPreviewView view = panel_->previewBar();
  // A "justified" alignment is shown centred in the preview.
  EXPECT_EQ(view.alignment, LowerThirdTextAlignment::center);
  EXPECT_EQ(view.barColorHex, QStringLiteral("D32F2F"));
  EXPECT_EQ(view.barOpacity, 0.5);
  EXPECT_FALSE(view.textShadowEnabled);
  EXPECT_TRUE(view.previewFrozen);
  EXPECT_TRUE(view.showBottomEdgeGradient);
  store_->setString(QStringLiteral("lowerThirdTextAlignment"), QStringLiteral("trailing"));
  // Changes to the stored look reach the preview live.
  EXPECT_EQ(panel_->preview()->view().alignment, LowerThirdTextAlignment::trailing);
  // The fields write every keystroke.
  QTest::keyClicks(panel_->zipField(), QStringLiteral("94"));
  // Each keystroke is written at once, so two clicks leave "94" stored.
  EXPECT_EQ(store_->string(QStringLiteral("weatherZipCode")), QStringLiteral("94"));
  // The panel has a fixed 360 x 580 size.
  EXPECT_EQ(panel_->size(), QSize(360, 580));
}

}  // namespace
}  // namespace vidlark::lowerthird
