/*
 * Checks the sidebar's pure helpers without any widget: building and reading row tags, reading and
 * writing the comma list of collapsed folder ids, the search filter, and the drag payload. Each
 * table row feeds one input and states the expected result, and the input is printed on failure.
 */
#include <gtest/gtest.h>

#include "library/SidebarTags.h"
#include "tests/library/LibraryTestSupport.h"

namespace vidlark::library {
namespace {

// Fixed, well-formed id strings in the upper-case, brace-free form the tag builders write, so
// expected tags can be spelled out as plain concatenations.
const QString kItem = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString kFolder = QStringLiteral("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");

TEST(SidebarTagsTest, OnlyTheLastPieceOfATagNamesTheItem) {
  const QUuid item = *parseIdString(kItem);
  struct Case {
    QString tag;
    std::optional<QUuid> id;
  };
  const Case cases[] = {
      {QStringLiteral("all|") + kItem, item},
      {QStringLiteral("folder|") + kFolder + QLatin1Char('|') + kItem, item},
      {kItem.toLower(), item},
      // The folder id is never read, even when it is the only id.
      {QStringLiteral("folder|") + kItem + QStringLiteral("|junk"), std::nullopt},
      {QStringLiteral("all|") + kItem + QLatin1Char('|'), std::nullopt},
      {QStringLiteral("all|{") + kItem + QLatin1Char('}'), std::nullopt},
      {QString(), std::nullopt},
      {QStringLiteral("|"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(itemID(c.tag), c.id) << c.tag.toStdString();
  }
  EXPECT_EQ(allItemsRowTag(item), QStringLiteral("all|") + kItem);
  EXPECT_EQ(folderRowTag(*parseIdString(kFolder), item),
            QStringLiteral("folder|") + kFolder + QLatin1Char('|') + kItem);
  EXPECT_EQ(itemID(folderRowTag(*parseIdString(kFolder), item)), item);
}

// Pieces are split on commas and each is parsed alone: invalid or empty pieces are dropped, and
// two spellings of one id collapse into a single set entry.
TEST(SidebarTagsTest, CollapsedFolderIDsReadOnlyTheValidPiecesAndWriteEveryID) {
  const QUuid folder = *parseIdString(kFolder);
  const QUuid other = *parseIdString(kItem);
  struct Case {
    QString raw;
    QSet<QUuid> ids;
  };
  const Case cases[] = {
      {QString(), {}},
      {QStringLiteral(",,not-an-id,") + kFolder, {folder}},
      {kFolder + QLatin1Char(',') + kFolder.toLower(), {folder}},
      {kFolder + QLatin1Char(',') + kItem, {folder, other}},
      {QStringLiteral(" ") + kFolder, {}},  // no trimming: a piece with a space is no id
      {QStringLiteral("[") + kFolder + QLatin1Char(']'), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(collapsedFolderIDs(c.raw), c.ids) << c.raw.toStdString();
  }

  // A set has no fixed order, so either order of the two ids is accepted, and reading the text
  // back gives the same set.
  const QString both = collapsedFolderIDsRaw({folder, other});
  EXPECT_TRUE(both == kFolder + QLatin1Char(',') + kItem || both == kItem + QLatin1Char(',') + kFolder)
      << both.toStdString();
  EXPECT_EQ(collapsedFolderIDsRaw({}), QString());
  EXPECT_EQ(collapsedFolderIDs(both), (QSet<QUuid>{folder, other}));
}

// Blank or whitespace-only queries are not a search and keep every item; otherwise the trimmed
// query matches display names without regard to case.
TEST(SidebarTagsTest, SearchTrimsTheQueryAndMatchesDisplayNamesOnlyInLibraryOrder) {
  using testing::imageItem;
  using testing::videoItem;
  const std::vector<OverlayLibraryItem> items = {
      imageItem(QStringLiteral("Sunset Beach")), videoItem(QStringLiteral("Intro clip")),
      imageItem(QStringLiteral("beach ball")), imageItem(QStringLiteral("Logo"))};
  struct Case {
    QString query;
    bool searching;
    std::vector<int> matches;
  };
  const Case cases[] = {
      {QString(), false, {0, 1, 2, 3}},
      {QStringLiteral("   "), false, {0, 1, 2, 3}},
      {QStringLiteral(" \n\t"), false, {0, 1, 2, 3}},
      {QStringLiteral("BEACH"), true, {0, 2}},
      {QStringLiteral("  beach \n"), true, {0, 2}},
      {QStringLiteral("clip"), true, {1}},
      {QStringLiteral(".png"), true, {}},  // file names are not searched
      {QStringLiteral("zebra"), true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSearching(c.query), c.searching) << c.query.toStdString();
    // Built from the index list, so the comparison also checks that matches keep the library's
    // order.
    std::vector<OverlayLibraryItem> expected;
    for (int index : c.matches) {
      expected.push_back(items[index]);
    }
    EXPECT_EQ(filteredItems(items, c.query), expected) << c.query.toStdString();
  }
}

// One id per line; CRLF breaks also split, a trailing break adds no empty value, and empty text
// gives no values.
TEST(SidebarTagsTest, DragPayloadCarriesOneIDPerLine) {
  const QUuid a = QUuid::createUuid();
  const QUuid b = QUuid::createUuid();
  const QString payload = dragPayload({a, b});
  EXPECT_EQ(droppedValues(payload), (QStringList{idString(a), idString(b)}));
  EXPECT_EQ(droppedValues(idString(a) + QStringLiteral("\r\nhello\r\n")), (QStringList{idString(a), "hello"}));
  EXPECT_EQ(droppedValues(QString()), QStringList());
}

}  // namespace
}  // namespace vidlark::library
