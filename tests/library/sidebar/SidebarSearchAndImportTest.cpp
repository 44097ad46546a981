/*
 * Exercises the sidebar's search field, its empty-state overlay and the three ways to add media:
 * dropping on the well, the file importer opened from the well, and the add-from-URL popover. Each
 * test drives the widgets with QTest or synthetic events, then reads the result from the sidebar
 * state, the controller's items and lastError, and the visible labels. Imports and downloads
 * finish asynchronously, so assertions on the library follow settle() or waitUntil(). URL tests
 * run against a local HttpTestServer with fixed routes, whose request log shows which attempts
 * reached the network.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "library/AddImageFromURLPopover.h"
#include "library/DropWell.h"
#include "library/SearchField.h"
#include "library/SidebarBottomBar.h"
#include "tests/library/sidebar/SidebarTestSupport.h"
#include "tests/support/HttpTestServer.h"

namespace vidlark::library {
namespace {

using namespace testing;

class SidebarSearchAndImportTest : public SidebarFixture {
 protected:
  // Returns the texts of the top-level rows in order: group headers while the list is grouped,
  // item names while a search shows flat results.
  QStringList shownNames() {
    QStringList names;
    for (int i = 0; i < topLevelCount(); ++i) {
      names.append(text(topLevel(i)));
    }
    return names;
  }
};

TEST_F(SidebarSearchAndImportTest, TypingFiltersAtOnceAndTheClearButtonRestoresTheGroups) {
  const OverlayFolder stage = folder(QStringLiteral("Stage"));
  seed({imageItem(QStringLiteral("Sunset")), imageItem(QStringLiteral("sunrise"), stage.id),
        videoItem(QStringLiteral("Intro"))},
       {stage});
  column();
  SearchField* search = column().searchField();
  EXPECT_EQ(search->field()->placeholderText(), QStringLiteral("Search images"));
  EXPECT_FALSE(search->clearButton()->isVisible());

  // Matching ignores case, so "SUN" finds both "Sunset" and "sunrise" but not "Intro", and the
  // state follows every keystroke.
  QTest::keyClicks(search->field(), QStringLiteral("SUN"));
  EXPECT_EQ(state().librarySearchText(), QStringLiteral("SUN"));
  EXPECT_EQ(shownNames(), (QStringList{"Sunset", "sunrise"}));  // flat, in library order, no folder group
  // Flat results have no expand arrows at the root.
  EXPECT_FALSE(list().rootIsDecorated());
  EXPECT_TRUE(search->clearButton()->isVisible());
  EXPECT_EQ(column().emptyStateOverlay(), nullptr);

  QTest::mouseClick(search->clearButton(), Qt::LeftButton);
  EXPECT_EQ(state().librarySearchText(), QString());
  EXPECT_EQ(search->field()->text(), QString());
  EXPECT_EQ(shownNames(), (QStringList{"All Items", "Stage"}));

  // A single space is no search, but shows the clear button.
  QTest::keyClicks(search->field(), QStringLiteral(" "));
  EXPECT_EQ(shownNames(), (QStringList{"All Items", "Stage"}));
  EXPECT_TRUE(search->clearButton()->isVisible());
  EXPECT_EQ(column().emptyStateOverlay(), nullptr);

  // Escape in the field clears it too.
  QTest::keyClicks(search->field(), QStringLiteral("sun"));
  ASSERT_EQ(shownNames(), (QStringList{"Sunset", "sunrise"}));
  QTest::keyClick(search->field(), Qt::Key_Escape);
  EXPECT_EQ(state().librarySearchText(), QString());
  EXPECT_EQ(search->field()->text(), QString());
  EXPECT_EQ(shownNames(), (QStringList{"All Items", "Stage"}));
}

TEST_F(SidebarSearchAndImportTest, EmptyStatesForAnEmptyLibraryAndForASearchWithoutMatches) {
  // Nothing is seeded, so the library starts with no items and no folders.
  column();
  ASSERT_NE(column().emptyStateOverlay(), nullptr);
  EXPECT_EQ(column().emptyStateTitle(), QStringLiteral("Nothing Here Yet"));
  EXPECT_EQ(column().emptyStateDescription(), QStringLiteral("Drag images or videos into the well above"));

  // One folder, even an empty one, ends the empty state.
  column().createFolder();
  // createFolder() also starts renaming the new folder; clearing that leaves only the folder's
  // effect on the empty state.
  state().setRenamingFolder(std::nullopt);
  EXPECT_EQ(column().emptyStateOverlay(), nullptr);

  // The query shows exactly as typed, as plain text.
  state().setLibrarySearchText(QStringLiteral("  <b>zebra</b> "));
  ASSERT_NE(column().emptyStateOverlay(), nullptr);
  EXPECT_EQ(column().emptyStateTitle(), QStringLiteral("No Results for “  <b>zebra</b> ”"));
  for (QLabel* label : column().emptyStateOverlay()->findChildren<QLabel*>()) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  }
  state().setLibrarySearchText(QString());
  EXPECT_EQ(column().emptyStateOverlay(), nullptr);
}

TEST_F(SidebarSearchAndImportTest, FilesDroppedOnTheWellAreImportedAndSkippedOnesReportedInRed) {
  column();
  DropWell* well = column().dropWell();
  QMimeData mime;
  // source() writes each file outside the library and returns its path; one PNG and one text file
  // that cannot be imported.
  mime.setUrls({QUrl::fromLocalFile(source(QStringLiteral("one.png"), encoded(picture(8, 8), "png"))),
                QUrl::fromLocalFile(source(QStringLiteral("notes.txt"), "just text"))});
  const QPoint centre = well->rect().center();

  QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(well, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(state().isDropTargeted());
  QDragLeaveEvent leave;
  QApplication::sendEvent(well, &leave);
  EXPECT_FALSE(state().isDropTargeted());

  // The drag enters again before the drop, as a real drag would.
  QApplication::sendEvent(well, &enter);
  QDropEvent dropped(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(well, &dropped);
  EXPECT_TRUE(dropped.isAccepted());
  EXPECT_FALSE(state().isDropTargeted());
  // settle() lets the asynchronous import finish before the items are checked.
  settle();
  ASSERT_EQ(controller().items().size(), 1u);
  // The display name is the file name without its extension, "one.png" giving "one".
  EXPECT_EQ(controller().items()[0].displayName, QStringLiteral("one"));
  EXPECT_TRUE(allRow(controller().items()[0]).isValid());
  EXPECT_EQ(highlightedTag(), allItemsRowTag(controller().items()[0].id));  // the import selected it

  QLabel* error = column().errorLabel();
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->textFormat(), Qt::PlainText);
  // Only the skipped file is named; the imported one raises no error.
  EXPECT_EQ(error->text(), QStringLiteral("notes.txt isn't an image or video — only those can be added"));
  controller().setLastError(std::nullopt);
  EXPECT_FALSE(error->isVisible());
}

TEST_F(SidebarSearchAndImportTest, ClickingTheWellOpensTheImporterAndItsPicksAreImported) {
  // Qt's own dialog, as on a desktop without a dialog service of its own.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  const QString first = source(QStringLiteral("a.png"), encoded(picture(8, 8), "png"));
  // Written next to the first file, so their bare names resolve once the dialog shows that folder.
  source(QStringLiteral("b.jpg"), encoded(picture(8, 8), "jpeg"));
  source(QStringLiteral("c.png"), encoded(picture(8, 8), "png"));
  column();
  // (4, 4) is near the well's corner, so the padding must react to the click as well.
  QTest::mouseClick(column().dropWell(), Qt::LeftButton, {}, QPoint(4, 4));  // the padding counts too
  EXPECT_TRUE(state().showImporter());
  QFileDialog* importer = column().importer();
  ASSERT_NE(importer, nullptr);
  EXPECT_EQ(importer->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_TRUE(importer->nameFilters().join(' ').contains(QStringLiteral("*.png")));

  // A path in the file name field, then Open, as the user picks in the dialog.
  const auto open = [](QFileDialog* dialog) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Open), nullptr);
    ASSERT_TRUE(buttons->button(QDialogButtonBox::Open)->isEnabled());
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
  };
  auto* name = importer->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText(first);
  open(importer);
  // Accepting the dialog clears showImporter in the state.
  EXPECT_FALSE(state().showImporter());
  settle();
  ASSERT_EQ(controller().items().size(), 1u);
  EXPECT_EQ(controller().items()[0].displayName, QStringLiteral("a"));

  // Several files picked at once in the folder the dialog shows.
  state().setShowImporter(true);
  importer = column().importer();
  ASSERT_NE(importer, nullptr);
  importer->setDirectory(QFileInfo(first).path());
  name = importer->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  // Quoted, space-separated names are how QFileDialog's name field takes several files at once.
  name->setText(QStringLiteral("\"b.jpg\" \"c.png\""));
  open(importer);
  EXPECT_FALSE(state().showImporter());
  settle();
  // Both picks are appended after "a" in the order they were named.
  ASSERT_EQ(controller().items().size(), 3u);
  EXPECT_EQ(controller().items()[1].displayName, QStringLiteral("b"));
  EXPECT_EQ(controller().items()[2].displayName, QStringLiteral("c"));

  // A cancelled importer adds nothing.
  state().setShowImporter(true);
  ASSERT_NE(column().importer(), nullptr);
  // Rejecting the dialog still clears showImporter but adds nothing.
  column().importer()->reject();
  EXPECT_FALSE(state().showImporter());
  settle();
  EXPECT_EQ(controller().items().size(), 3u);
}

TEST_F(SidebarSearchAndImportTest, TheURLPopoverDownloadsFromTheServerAndStaysOpenOnFailure) {
  test::HttpTestServer server;
  // The 404 route makes the first real download fail; the second route serves a valid 16×16 PNG.
  server.route(QStringLiteral("/missing.png"), 404, "no");
  server.route(QStringLiteral("/logo.png"), 200, encoded(picture(16, 16), "png"), "image/png");
  controller().load();
  column();
  SidebarBottomBar* bar = column().bottomBar();
  AddImageFromURLPopover* popover = column().urlPopover();
  EXPECT_EQ(bar->urlButton()->toolTip(), QStringLiteral("Add Image from URL"));
  EXPECT_EQ(bar->newFolderButton()->toolTip(), QStringLiteral("New Folder"));

  // Left-over text from an earlier entry, which opening the popover must not show.
  state().setUrlText(QStringLiteral("left over"));
  QTest::mouseClick(bar->urlButton(), Qt::LeftButton);
  EXPECT_TRUE(state().showURLEntry());
  EXPECT_TRUE(popover->isVisible());
  EXPECT_EQ(popover->field()->text(), QString());  // always opens empty
  EXPECT_FALSE(popover->addButton()->isEnabled());

  // Spaces keep Add disabled, a line break does not.
  state().setUrlText(QStringLiteral("   "));
  EXPECT_FALSE(popover->addButton()->isEnabled());
  state().setUrlText(QStringLiteral("\n"));
  EXPECT_TRUE(popover->addButton()->isEnabled());
  QTest::mouseClick(popover->addButton(), Qt::LeftButton);
  EXPECT_TRUE(test::waitUntil([&] { return controller().lastError().has_value(); }));
  EXPECT_EQ(popover->errorLabel()->text(), QStringLiteral("That doesn't look like a valid image URL"));
  EXPECT_TRUE(popover->isVisible());

  // A 404: the popover stays open with the typed text and the message under the field and under the well.
  popover->field()->clear();
  QTest::keyClicks(popover->field(), server.url(QStringLiteral("/missing.png")).toString());
  // Return in the field submits just like the Add button.
  QTest::keyClick(popover->field(), Qt::Key_Return);
  // Both conditions are awaited, so the check passes only after the failed download has fully
  // ended, with up to 20 seconds allowed.
  EXPECT_TRUE(test::waitUntil(
      [&] {
        return controller().lastError() == QStringLiteral("Download failed (HTTP 404)") &&
               !controller().isDownloading();
      },
      std::chrono::seconds(20)));
  EXPECT_TRUE(popover->isVisible());
  EXPECT_TRUE(state().showURLEntry());
  EXPECT_EQ(popover->field()->text(), server.url(QStringLiteral("/missing.png")).toString());
  EXPECT_EQ(popover->errorLabel()->text(), QStringLiteral("Download failed (HTTP 404)"));
  EXPECT_EQ(popover->errorLabel()->textFormat(), Qt::PlainText);
  // The failure shows in the column's error line under the well as well as in the popover.
  EXPECT_EQ(column().errorLabel()->text(), QStringLiteral("Download failed (HTTP 404)"));

  // Corrected and sent with Return: added, and the popover closes.
  popover->field()->clear();
  QTest::keyClicks(popover->field(), server.url(QStringLiteral("/logo.png")).toString());
  QTest::keyClick(popover->field(), Qt::Key_Return);
  // On success the popover closes by itself; settle() then lets the download's import complete.
  EXPECT_TRUE(test::waitUntil([&] { return !state().showURLEntry(); }, std::chrono::seconds(20)));
  settle();
  EXPECT_FALSE(popover->isVisible());
  ASSERT_EQ(controller().items().size(), 1u);
  EXPECT_EQ(controller().items()[0].displayName, QStringLiteral("logo"));
  // The successful add removes the earlier 404 message.
  EXPECT_FALSE(column().errorLabel()->isVisible());
  // Only the 404 and logo downloads reach the server; the "\n" attempt never makes a request.
  EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(SidebarSearchAndImportTest, TheURLButtonSpinsAndIsDisabledWhileADownloadRuns) {
  test::HttpTestServer server;
  test::HttpTestServer::Response slow;
  slow.body = encoded(picture(16, 16), "png");
  slow.contentType = "image/png";
  // The 300 ms delay keeps the download running right after the click, so the checks just below
  // see it in progress.
  slow.delay = std::chrono::milliseconds(300);
  server.route(QStringLiteral("/slow.png"), slow);
  column();
  SidebarBottomBar* bar = column().bottomBar();
  EXPECT_FALSE(bar->progressIndicator()->isVisible());

  QTest::mouseClick(bar->urlButton(), Qt::LeftButton);
  QTest::keyClicks(column().urlPopover()->field(), server.url(QStringLiteral("/slow.png")).toString());
  QTest::mouseClick(column().urlPopover()->addButton(), Qt::LeftButton);
  ASSERT_TRUE(controller().isDownloading());
  EXPECT_FALSE(bar->urlButton()->isEnabled());
  EXPECT_TRUE(bar->progressIndicator()->isVisible());
  EXPECT_TRUE(test::waitUntil([&] { return !controller().isDownloading(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(bar->urlButton()->isEnabled());
  EXPECT_FALSE(bar->progressIndicator()->isVisible());
  // settle() lets the delayed download's import finish before the test ends.
  settle();
}

TEST_F(SidebarSearchAndImportTest, CancelClosesThePopoverAndKeepsTheText) {
  column();
  QTest::mouseClick(column().bottomBar()->urlButton(), Qt::LeftButton);
  QTest::keyClicks(column().urlPopover()->field(), QStringLiteral("https://example.com/x.png"));
  QTest::mouseClick(column().urlPopover()->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(state().showURLEntry());
  EXPECT_FALSE(column().urlPopover()->isVisible());
  // Cancel keeps the typed URL in the state and adds nothing, although the next opening shows an
  // empty field.
  EXPECT_EQ(state().urlText(), QStringLiteral("https://example.com/x.png"));
  EXPECT_TRUE(controller().items().empty());
}

}  // namespace
}  // namespace vidlark::library
