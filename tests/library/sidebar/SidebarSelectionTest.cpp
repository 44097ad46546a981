#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>

#include "library/LibraryMessages.h"
#include "tests/library/sidebar/SidebarTestSupport.h"

namespace vidlark::library {
namespace {

using namespace testing;

class SidebarSelectionTest : public SidebarFixture {
 protected:
  void SetUp() override {
    SidebarFixture::SetUp();
    stage = folder(QStringLiteral("Stage"));
    a = imageItem(QStringLiteral("Alpha"));
    b = imageItem(QStringLiteral("Bravo"), stage.id);
    c = videoItem(QStringLiteral("Charlie"));
    seed({a, b, c}, {stage});
  }

  OverlayFolder stage;
  OverlayLibraryItem a, b, c;
};

TEST_F(SidebarSelectionTest, ClickingARowSelectsItsItemAndTheControllerLeadsTheListBack) {
  column();
  QSignalSpy selections(&controller(), &OverlayLibraryController::selectedIDChanged);

  click(allRow(c));
  EXPECT_EQ(controller().selectedID(), c.id);
  EXPECT_EQ(state().selectedRowTag(), allItemsRowTag(c.id));
  EXPECT_EQ(highlightedTag(), allItemsRowTag(c.id));
  EXPECT_EQ(selections.count(), 1);

  // A program-made selection always highlights the All Items row.
  controller().setSelectedID(b.id);
  EXPECT_EQ(state().selectedRowTag(), allItemsRowTag(b.id));
  EXPECT_EQ(highlightedTag(), allItemsRowTag(b.id));

  // Clicking the folder row of the selected item moves the highlight, not the selection.
  click(folderRow(stage, b));
  EXPECT_EQ(highlightedTag(), folderRowTag(stage.id, b.id));
  EXPECT_EQ(controller().selectedID(), b.id);
  EXPECT_EQ(selections.count(), 2);  // c, then b: the folder row changed nothing
  EXPECT_TRUE(allRow(b).isValid());
  EXPECT_FALSE(list().selectionModel()->isSelected(allRow(b)));  // never two rows at once

  // Back to the live camera: no row.
  controller().setSelectedID(std::nullopt);
  EXPECT_EQ(state().selectedRowTag(), std::nullopt);
  EXPECT_EQ(highlightedTag(), std::nullopt);

  // Ctrl-click on the highlighted row deselects it, which is the live camera too.
  click(allRow(a));
  EXPECT_EQ(controller().selectedID(), a.id);
  click(allRow(a), Qt::ControlModifier);
  EXPECT_EQ(controller().selectedID(), std::nullopt);
}

TEST_F(SidebarSelectionTest, HeadersAndTheEmptyTextAreNotSelectable) {
  seed({a}, {stage});
  column();
  click(allRow(a));
  ASSERT_EQ(controller().selectedID(), a.id);
  QSignalSpy selections(&controller(), &OverlayLibraryController::selectedIDChanged);
  // Clicks on the headers and on the folder's empty text, and the arrow key onto the All Items header, keep the
  // highlighted row and the selection.
  click(list().groupHeader(std::nullopt));
  click(list().groupHeader(stage.id));
  click(child(list().groupHeader(stage.id), 0));
  list().setFocus();
  list().selectionModel()->setCurrentIndex(allRow(a), QItemSelectionModel::NoUpdate);
  QTest::keyClick(&list(), Qt::Key_Up);
  EXPECT_EQ(controller().selectedID(), a.id);
  EXPECT_EQ(state().selectedRowTag(), allItemsRowTag(a.id));
  EXPECT_EQ(highlightedTag(), allItemsRowTag(a.id));
  EXPECT_EQ(selections.count(), 0);
  EXPECT_EQ(text(child(list().groupHeader(stage.id), 0)), messages::emptyFolder());
}

TEST_F(SidebarSelectionTest, ARebuildKeepsTheSelectionAndItsHighlight) {
  column();
  click(folderRow(stage, b));
  ASSERT_EQ(controller().selectedID(), b.id);
  QSignalSpy selections(&controller(), &OverlayLibraryController::selectedIDChanged);
  QSignalSpy tags(&state(), &LibrarySidebarState::selectedRowTagChanged);

  // Renames, reorders, new folders and imports all rebuild the list.
  controller().renameItem(b.id, QStringLiteral("Bravo 2"));
  controller().moveItem(c.id, a.id, std::nullopt);
  column().createFolder();
  state().setRenamingFolder(std::nullopt);
  importAndWait({QUrl::fromLocalFile(source(QStringLiteral("new.png"), encoded(picture(8, 8), "png")))});
  controller().load();  // the window coming on screen again

  EXPECT_EQ(controller().items().size(), 4u);
  EXPECT_EQ(controller().selectedID(), b.id);
  EXPECT_EQ(state().selectedRowTag(), folderRowTag(stage.id, b.id));
  EXPECT_EQ(highlightedTag(), folderRowTag(stage.id, b.id));
  EXPECT_EQ(selections.count(), 0);
  EXPECT_EQ(tags.count(), 0);
}

TEST_F(SidebarSelectionTest, AWindowMadeAgainHighlightsTheSelectedItem) {
  column();
  click(folderRow(stage, b));
  ASSERT_EQ(controller().selectedID(), b.id);
  QSignalSpy selections(&controller(), &OverlayLibraryController::selectedIDChanged);

  // Closed and brought back: the selection never changes, and its All Items row is highlighted at once.
  reopenWindow();
  EXPECT_EQ(state().selectedRowTag(), allItemsRowTag(b.id));
  EXPECT_EQ(highlightedTag(), allItemsRowTag(b.id));
  EXPECT_EQ(controller().selectedID(), b.id);
  EXPECT_EQ(selections.count(), 0);

  // Nothing selected: nothing highlighted.
  controller().setSelectedID(std::nullopt);
  reopenWindow();
  EXPECT_EQ(state().selectedRowTag(), std::nullopt);
  EXPECT_EQ(highlightedTag(), std::nullopt);
}

TEST_F(SidebarSelectionTest, ARebuildKeepsTheListScrolledWhereItWas) {
  std::vector<OverlayLibraryItem> many;
  for (int i = 0; i < 40; ++i) {
    many.push_back(imageItem(QStringLiteral("Item %1").arg(i)));
  }
  seed(many, {stage});
  column();
  // The highlighted row is scrolled out of sight; putting the highlight back must not bring it into view.
  click(allRow(many[0]));
  QScrollBar* bar = list().verticalScrollBar();
  ASSERT_GT(bar->maximum(), 300);
  bar->setValue(300);
  controller().renameItem(many[0].id, QStringLiteral("Renamed"));
  controller().createFolder();
  state().setRenamingFolder(std::nullopt);
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), 300);
}

TEST_F(SidebarSelectionTest, DeletingTheSelectedItemHighlightsTheFirstRemainingOne) {
  column();
  click(allRow(c));
  controller().deleteItem(c);
  EXPECT_EQ(controller().selectedID(), a.id);
  EXPECT_EQ(highlightedTag(), allItemsRowTag(a.id));

  controller().deleteItem(a);
  controller().deleteItem(b);
  EXPECT_EQ(controller().selectedID(), std::nullopt);
  EXPECT_EQ(highlightedTag(), std::nullopt);
  EXPECT_EQ(state().selectedRowTag(), std::nullopt);
}

TEST_F(SidebarSelectionTest, ASearchKeepsTheSelectionWhetherOrNotItsRowIsShown) {
  column();
  click(allRow(a));
  state().setLibrarySearchText(QStringLiteral("alp"));
  EXPECT_EQ(highlightedTag(), allItemsRowTag(a.id));  // the same tag in the results

  click(allRow(a));  // in the results now
  state().setLibrarySearchText(QString());
  click(folderRow(stage, b));
  state().setLibrarySearchText(QStringLiteral("bra"));
  ASSERT_TRUE(allRow(b).isValid());
  EXPECT_EQ(topLevelCount(), 1);
  EXPECT_EQ(highlightedTag(), std::nullopt);  // the folder row is not among the results
  EXPECT_EQ(controller().selectedID(), b.id);
  EXPECT_EQ(state().selectedRowTag(), folderRowTag(stage.id, b.id));

  state().setLibrarySearchText(QString());
  EXPECT_EQ(highlightedTag(), folderRowTag(stage.id, b.id));
  EXPECT_EQ(controller().selectedID(), b.id);
}

TEST_F(SidebarSelectionTest, AColumnMadeOverAnExistingSelectionHighlightsItAtOnce) {
  controller().setSelectedID(c.id);
  column();
  EXPECT_EQ(state().selectedRowTag(), allItemsRowTag(c.id));
  EXPECT_EQ(highlightedTag(), allItemsRowTag(c.id));
  EXPECT_EQ(controller().selectedID(), c.id);  // not changed by the new column

  // The window's load() selects the first item of an unselected library; that change reaches the list.
  controller().setSelectedID(std::nullopt);
  controller().load();
  EXPECT_EQ(highlightedTag(), allItemsRowTag(a.id));
}

TEST_F(SidebarSelectionTest, PressingARowToDragItDoesNotSelectIt) {
  column();
  click(allRow(a));
  const QPoint start = centreOf(allRow(c));
  QTest::mousePress(list().viewport(), Qt::LeftButton, {}, start);
  EXPECT_EQ(controller().selectedID(), a.id);
  QTest::mouseRelease(list().viewport(), Qt::LeftButton, {}, start);
  EXPECT_EQ(controller().selectedID(), c.id);
}

}  // namespace
}  // namespace vidlark::library
