/*
 * Tests the built-in help pages and the help window. `HelpTopic` supplies the fixed page list, a
 * search (`filtered`) and a lookup with fallback (`selected`). `HelpWindow` shows the filtered
 * list in a sidebar and the chosen page in a `HelpMarkdownView` detail. The page tests check
 * content rules that `parseBlocks` and the release-notes layout rely on. The window tests drive
 * selection, search, appearance settings and the Escape key, and read results back through the
 * window's accessors and child labels.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QTest>

#include "app/CloseKeys.h"
#include "app/HelpMarkdown.h"
#include "app/HelpMarkdownView.h"
#include "app/HelpTopic.h"
#include "app/HelpWindow.h"
#include "app/VidlarkApp.h"
#include "mainwindow/ColorScheme.h"
#include "platform/desktop/Symbols.h"
#include "platform/settings/SettingsStore.h"
#include "settings/SharedSettingsKey.h"

namespace vidlark {
namespace {

QStringList ids(const std::vector<HelpTopic>& topics) {
  QStringList all;
  for (const HelpTopic& topic : topics) {
    all << topic.id;
  }
  return all;
}

// Sidebar rows carry their topic id under `Qt::UserRole`, so comparing this list checks both which
// pages are shown and their order.
QStringList sidebarIDs(const HelpWindow& window) {
  QStringList all;
  for (int row = 0; row < window.sidebar().count(); ++row) {
    all << window.sidebar().item(row)->data(Qt::UserRole).toString();
  }
  return all;
}

// Expected order of `HelpTopic::all()`. Later tests turn an id into a sidebar row with `indexOf`
// here, which is only valid while the search is empty.
const QStringList kAllIDs{"welcome", "whats-new",      "first-time-setup", "image-library",
                          "folders", "video-playback", "placement-size",   "lower-third",
                          "effects", "settings",       "updates",          "about-show"};

TEST(HelpTopicTest, TwelvePagesEachTitledByItsFirstHeadingInTheMarkdownSubset) {
  const std::vector<HelpTopic>& topics = HelpTopic::all();
  EXPECT_EQ(ids(topics), kAllIDs);
  QSet<QString> seen;
  for (const HelpTopic& topic : topics) {
    SCOPED_TRACE(topic.id.toStdString());
    EXPECT_FALSE(seen.contains(topic.id));
    seen.insert(topic.id);
    EXPECT_TRUE(desktop::hasSymbol(topic.systemImage)) << topic.systemImage.toStdString();
    // The title must be the whole first line, so the first parsed block is exactly a level-one
    // heading carrying the title.
    EXPECT_TRUE(topic.body.startsWith("# " + topic.title + "\n"));
    const std::vector<help::Block> blocks = help::parseBlocks(topic.body);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front(), (help::Block{help::Block::Kind::heading1, topic.title, false, 0}));
    // Page bodies avoid leading whitespace, table lines and `###`, so every line parses as a
    // heading, paragraph or unindented item.
    for (const QString& line : topic.body.split('\n')) {
      EXPECT_FALSE(line.startsWith(' ') || line.startsWith('\t')) << "indented: " << line.toStdString();
      EXPECT_FALSE(line.trimmed().startsWith('|')) << "table: " << line.toStdString();
      EXPECT_FALSE(line.startsWith("###")) << line.toStdString();
    }
    for (const help::Block& block : blocks) {
      EXPECT_NE(block.kind, help::Block::Kind::tableRow);
      EXPECT_FALSE(block.indent);
    }
    // Written for this system: no other desktop's places or keys.
    for (const char* foreign : {"Finder", "macOS", "System Settings", "Command-", "⌘", "/Applications", "DMG"}) {
      EXPECT_FALSE(topic.body.contains(foreign)) << foreign;
    }
  }
  // The release notes: one second-level heading per build, each followed by its changes; the newest, first, is
  // the version and build this program is, as the About panel shows them from the bundle's information list.
  const std::vector<help::Block> notes = help::parseBlocks(HelpTopic::selected("whats-new").body);
  // Each level-two heading marks one build. `ASSERT_LT` stops before `index + 1` is read past the
  // end when a heading is the last block.
  std::vector<QString> builds;
  for (std::size_t index = 0; index < notes.size(); ++index) {
    if (notes[index].kind == help::Block::Kind::heading2) {
      builds.push_back(notes[index].text);
      ASSERT_LT(index + 1, notes.size());
      EXPECT_EQ(notes[index + 1].kind, help::Block::Kind::listItem) << notes[index].text.toStdString();
    }
  }
  ASSERT_FALSE(builds.empty());
  EXPECT_EQ(builds.front(), "Version " + VidlarkApp::versionString());
  // First-time set-up is five numbered steps.
  int steps = 0;
  for (const help::Block& block : help::parseBlocks(HelpTopic::selected("first-time-setup").body)) {
    steps += block.kind == help::Block::Kind::numberedItem ? 1 : 0;
  }
  EXPECT_EQ(steps, 5);
}

// The query is trimmed, and a blank query returns every page in order. Matching ignores case and
// runs over titles and raw bodies, markup included. In the small list, "bravo" finds `a` through
// `**Bravo**` and `b` through its title, while "**b" finds only `a`. `selected` falls back to the
// first topic for an unknown id or no id.
TEST(HelpTopicTest, SearchTrimsIgnoresCaseMatchesTitlesOrRawMarkdownAndKeepsTheOrder) {
  EXPECT_EQ(ids(HelpTopic::filtered("")), kAllIDs);
  EXPECT_EQ(ids(HelpTopic::filtered("  \t\n ")), kAllIDs);
  EXPECT_EQ(ids(HelpTopic::filtered("  FOLDERS ")), ids(HelpTopic::filtered("folders")));
  EXPECT_TRUE(ids(HelpTopic::filtered("organizing")).contains("folders"));  // by title
  EXPECT_TRUE(HelpTopic::filtered("no page says xyzzy").empty());

  // Markup is searched too: "##" finds exactly the pages with second-level headings.
  QStringList withSections;
  for (const HelpTopic& topic : HelpTopic::all()) {
    if (topic.body.contains("\n## ")) {
      withSections << topic.id;
    }
  }
  ASSERT_FALSE(withSections.isEmpty());
  EXPECT_EQ(ids(HelpTopic::filtered("##")), withSections);

  const std::vector<HelpTopic> small{{"a", "Alpha", "star.fill", "# Alpha\nabout **Bravo**"},
                                     {"b", "Bravo", "star.fill", "# Bravo\nplain"},
                                     {"c", "Charlie", "star.fill", "# Charlie\nnothing"}};
  EXPECT_EQ(ids(HelpTopic::filtered("bravo", small)), (QStringList{"a", "b"}));
  EXPECT_EQ(ids(HelpTopic::filtered("**b", small)), QStringList{"a"});
  EXPECT_EQ(HelpTopic::selected("c", small).id, "c");
  EXPECT_EQ(HelpTopic::selected("gone", small).id, "a");
  EXPECT_EQ(HelpTopic::selected(std::nullopt, small).id, "a");
}

// The window starts on `welcome` and takes each shown page's title as its window title. Selecting
// a row through the item is enough to update the detail, whose first label is the page heading.
TEST(HelpWindowTest, TheSidebarFollowsTheSearchWhileTheDetailKeepsTheSelectedPage) {
  HelpWindow window;
  EXPECT_EQ(window.selectedTopicID(), "welcome");
  EXPECT_EQ(window.windowTitle(), "What Vidlark Does");
  EXPECT_EQ(sidebarIDs(window), kAllIDs);
  EXPECT_EQ(window.searchField().placeholderText(), "Search Help");
  EXPECT_EQ(window.detail().markdown(), HelpTopic::selected("welcome").body);
  EXPECT_GE(window.minimumWidth(), 820);
  EXPECT_GE(window.minimumHeight(), 560);

  // Choosing a row shows its page and titles the window.
  window.sidebar().item(kAllIDs.indexOf("settings"))->setSelected(true);
  EXPECT_EQ(window.selectedTopicID(), "settings");
  EXPECT_EQ(window.windowTitle(), "Settings");
  EXPECT_EQ(window.detail().markdown(), HelpTopic::selected("settings").body);
  const QList<QLabel*> labels = window.detail().findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  EXPECT_EQ(labels.front()->text(), "Settings");

  // A search that hides the page leaves the selection and the detail alone.
  window.searchField().setText("xyzzy nothing");
  EXPECT_EQ(window.sidebar().count(), 0);
  EXPECT_EQ(window.selectedTopicID(), "settings");
  EXPECT_EQ(window.windowTitle(), "Settings");
  window.searchField().setText("organizing");
  EXPECT_EQ(sidebarIDs(window), ids(HelpTopic::filtered("organizing")));
  window.searchField().clear();
  EXPECT_EQ(sidebarIDs(window), kAllIDs);
  EXPECT_TRUE(window.sidebar().item(kAllIDs.indexOf("settings"))->isSelected());

  // Nothing selected shows the first page.
  window.sidebar().clearSelection();
  EXPECT_EQ(window.selectedTopicID(), std::nullopt);
  EXPECT_EQ(window.windowTitle(), "What Vidlark Does");
}

// Each block becomes labels in block order, as `findChildren` returns them. A bullet item gets a
// marker label (`•`, or `◦` when indented) plus a text label, and a numbered item gets its number
// with the period plus text. A table row gets one label. The heading is plain text, so `<b>` shows
// literally, while the paragraph is rich text rendered by `renderInline`.
TEST(HelpWindowTest, BlocksAreDrawnWithTheirMarkersAndOnlyHeadingsStayLiteral) {
  HelpMarkdownView view;
  view.setMarkdown("# A <b>\n\ntext with **bold**\n- one\n  - two\n3. three\n| x | y |");
  QStringList texts;
  for (const QLabel* label : view.findChildren<QLabel*>()) {
    texts << label->text();
  }
  EXPECT_EQ(texts, (QStringList{"A <b>", "text with <b>bold</b>", "•", "one", "◦", "two", "3.", "three", "x  —  y"}));
  const QList<QLabel*> labels = view.findChildren<QLabel*>();
  EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
  EXPECT_EQ(labels[1]->textFormat(), Qt::RichText);
  // The indented item sits 16 further in.
  EXPECT_EQ(labels[4]->parentWidget()->layout()->contentsMargins().left(), 16);
  EXPECT_EQ(labels[2]->parentWidget()->layout()->contentsMargins().left(), 0);
}

// The lowest row of ink (pixels well darker than the background) inside `area` of `picture`.
int lowestInk(const QImage& picture, const QRect& area) {
  const QColor background = picture.pixelColor(area.topLeft());
  int lowest = -1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = picture.pixelColor(x, y);
      if (std::abs(pixel.lightness() - background.lightness()) > 80) {
        lowest = y;
        break;
      }
    }
  }
  return lowest;
}

// Resizing and activating the layout before `grab` gives the labels their final geometry. The text
// has no descenders, so each label's lowest ink is its baseline, and a one-pixel difference is
// tolerated.
TEST(HelpWindowTest, ANumberedItemsNumberSitsOnTheBaselineOfItsText) {
  HelpMarkdownView view;
  // Capitals and a period: all ink ends on the baseline.
  view.setMarkdown("12. HELLO THERE");
  view.resize(420, 80);
  view.layout()->activate();
  const QList<QLabel*> labels = view.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 2);
  const QImage picture = view.grab().toImage();
  // The grab is in the view's coordinates, so each label's rectangle is mapped from its own origin
  // into the view.
  const auto area = [&](const QLabel* label) { return QRect(label->mapTo(&view, QPoint(0, 0)), label->size()); };
  const int number = lowestInk(picture, area(labels[0]));
  const int text = lowestInk(picture, area(labels[1]));
  ASSERT_GE(number, 0);
  ASSERT_GE(text, 0);
  EXPECT_LE(std::abs(number - text), 1) << "number " << number << ", text " << text;
}

// The stored dark flag is applied when the window is built. Changing it afterwards repaints the
// window's palette and re-tints the sidebar symbols, compared here against a fresh `symbolIcon`
// for the first row's symbol.
TEST(HelpWindowTest, TheWindowTakesTheStoredAppearanceAndFollowsIt) {
  auto standard = std::make_shared<settings::SettingsStore>();
  standard->setBool(StandardDefaultsKey::appearanceIsDark, true);
  HelpWindow window(standard);
  EXPECT_EQ(window.palette().color(QPalette::Window), mainwindow::darkPalette().color(QPalette::Window));
  EXPECT_EQ(window.detail().palette().color(QPalette::WindowText),
            mainwindow::darkPalette().color(QPalette::WindowText));
  standard->setBool(StandardDefaultsKey::appearanceIsDark, false);
  EXPECT_EQ(window.palette().color(QPalette::Window), mainwindow::lightPalette().color(QPalette::Window));
  // The sidebar's symbols are drawn in the appearance's text colour.
  EXPECT_EQ(window.sidebar().item(0)->icon().pixmap(16, 16).toImage(),
            desktop::symbolIcon("video.fill", mainwindow::lightPalette().color(QPalette::WindowText))
                .pixmap(16, 16)
                .toImage());
}

// The window must be active so key clicks reach the search field. With `closeOnStandardKeys`
// installed, a first Escape only empties a non-empty search and keeps the window open; the next
// Escape closes it.
TEST(HelpWindowTest, EscapeClearsTheSearchFirstAndThenClosesTheWindow) {
  HelpWindow window;
  closeOnStandardKeys(window);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.searchField().setFocus();
  QTest::keyClicks(&window.searchField(), "folders");
  EXPECT_EQ(window.query(), "folders");
  QTest::keyClick(&window.searchField(), Qt::Key_Escape);
  EXPECT_EQ(window.searchField().text(), "");
  EXPECT_EQ(window.query(), "");
  EXPECT_TRUE(window.isVisible());
  QTest::keyClick(&window.searchField(), Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace vidlark
