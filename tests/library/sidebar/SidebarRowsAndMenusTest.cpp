/*
 * Checks the sidebar's item context menu, the hover trash button and the painting of a library
 * row, each against a freshly seeded controller from SidebarFixture. Menus are built with
 * itemContextMenu() for a given item and read back as lists of entry texts, and their actions are
 * triggered directly. Hover and tooltips are driven with QTest mouse moves and a synthetic help
 * event on the list's viewport. Row painting is checked by drawing a LibraryRow into an offscreen
 * QImage and sampling pixels.
 */
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>

#include "library/RenameSheet.h"
#include "tests/library/sidebar/SidebarTestSupport.h"

namespace vidlark::library {
namespace {

using namespace testing;

class SidebarRowsAndMenusTest : public SidebarFixture {};

TEST_F(SidebarRowsAndMenusTest, TheItemMenuDependsOnFoldersAndFiling) {
  const OverlayFolder alpha = folder(QStringLiteral("Alpha & Omega"));
  const OverlayFolder beta = folder(QStringLiteral("Beta"));
  const OverlayLibraryItem loose = imageItem(QStringLiteral("Loose"));
  const OverlayLibraryItem filed = imageItem(QStringLiteral("Filed"), alpha.id);
  const OverlayLibraryItem clip = videoItem(QStringLiteral("Clip"));

  struct Case {
    const char* what;
    std::vector<OverlayFolder> folders;
    OverlayLibraryItem item;
    QStringList menu;
    QStringList moveTo;
  };
  // Going by these lists, entries() reports a separator as "-" and the submenu entry with a
  // leading ">"; the two kinds differ only in the last entry.
  const QStringList imageMenu = {"Rename…", "Show in File Manager", "-", ">Move to Folder", "-", "Delete Image"};
  const QStringList videoMenu = {"Rename…", "Show in File Manager", "-", ">Move to Folder", "-", "Delete Video"};
  // "Alpha && Omega" is the folder name with its ampersand doubled, as Qt action texts need for a
  // literal "&"; "Remove from Folder" appears only for an item that is already filed.
  const Case cases[] = {
      {"unfiled, no folders", {}, loose, imageMenu, {"New Folder…"}},
      {"unfiled, with folders", {alpha, beta}, loose, imageMenu, {"Alpha && Omega", "Beta"}},
      {"filed", {alpha, beta}, filed, imageMenu, {"Alpha && Omega", "Beta", "-", "Remove from Folder"}},
      {"a video", {alpha}, clip, videoMenu, {"Alpha && Omega"}},
  };
  for (const Case& c : cases) {
    // Re-seeded on every pass so each case starts from the same three items and only that case's
    // folders.
    seed({loose, filed, clip}, c.folders);
    auto menu = column().itemContextMenu(c.item);
    EXPECT_EQ(entries(*menu), c.menu) << c.what;
    QMenu* moveTo = submenu(*menu, QStringLiteral("Move to Folder"));
    // An ASSERT here ends the whole test, so the later cases do not run once a submenu is missing.
    ASSERT_NE(moveTo, nullptr) << c.what;
    EXPECT_EQ(entries(*moveTo), c.moveTo) << c.what;
  }
}

TEST_F(SidebarRowsAndMenusTest, MenuEntriesActOnTheItem) {
  const OverlayFolder stage = folder(QStringLiteral("Stage"));
  const OverlayLibraryItem photo = imageItem(QStringLiteral("Photo"));
  const OverlayLibraryItem clip = videoItem(QStringLiteral("Clip"));
  seed({photo, clip}, {stage});
  column();

  entry(*submenu(*column().itemContextMenu(photo), "Move to Folder"), "Stage")->trigger();
  EXPECT_EQ(controller().items()[0].folderID, stage.id);
  EXPECT_TRUE(folderRow(stage, photo).isValid());
  // The menu is built from the controller's updated copy, because photo itself still has no
  // folderID and would not offer "Remove from Folder".
  entry(*submenu(*column().itemContextMenu(controller().items()[0]), "Move to Folder"), "Remove from Folder")
      ->trigger();
  EXPECT_EQ(controller().items()[0].folderID, std::nullopt);
  EXPECT_TRUE(allRow(photo).isValid());  // still in All Items

  entry(*column().itemContextMenu(photo), "Show in File Manager")->trigger();
  // revealed collects every reveal request the fixture receives; the URL is the item's file inside
  // the library folder.
  EXPECT_EQ(revealed, (QList<QUrl>{QUrl::fromLocalFile(inLibrary(photo.fileName))}));
  EXPECT_FALSE(column().errorLabel()->isVisible());
  // When nothing answers, the error line says so.
  revealSucceeds = false;
  entry(*column().itemContextMenu(photo), "Show in File Manager")->trigger();
  // The failed reveal is still recorded, so the count grows from 1 to 2 even though nothing
  // answered.
  EXPECT_EQ(revealed.size(), 2);
  EXPECT_TRUE(column().errorLabel()->isVisible());
  EXPECT_EQ(column().errorLabel()->text(), QStringLiteral("No file manager answered to show the file"));

  entry(*column().itemContextMenu(clip), "Delete Video")->trigger();
  ASSERT_EQ(controller().items().size(), 1u);
  // Only the photo remains, and the deleted video has no All Items row left.
  EXPECT_FALSE(allRow(clip).isValid());
}

TEST_F(SidebarRowsAndMenusTest, NewFolderFromTheMenuFilesTheItemAndOpensTheRenameSheet) {
  const OverlayLibraryItem photo = imageItem(QStringLiteral("Photo"));
  seed({photo});
  column();
  // "New Folder…" is the only Move to Folder entry while no folders exist; it creates the folder,
  // files the item in it and starts renaming.
  entry(*submenu(*column().itemContextMenu(photo), "Move to Folder"), "New Folder…")->trigger();
  ASSERT_EQ(controller().folders().size(), 1u);
  const OverlayFolder made = controller().folders()[0];
  EXPECT_EQ(made.name, QStringLiteral("New Folder"));
  EXPECT_EQ(controller().items()[0].folderID, made.id);
  ASSERT_NE(column().renameFolderSheet(), nullptr);
  EXPECT_EQ(column().renameFolderSheet()->field()->text(), QStringLiteral("New Folder"));
  EXPECT_EQ(state().renamingFolder(), made);
}

TEST_F(SidebarRowsAndMenusTest, TheTrashButtonShowsOnTheHoveredRowAndDeletesAtOnce) {
  const OverlayLibraryItem photo = imageItem(QStringLiteral("Photo"));
  const OverlayLibraryItem clip = videoItem(QStringLiteral("Clip"));
  // Real files are written so that the trash click can be seen removing the photo's file from the
  // library folder.
  writeAll(inLibrary(photo.fileName), encoded(picture(8, 8), "png"));
  writeAll(inLibrary(clip.fileName), "not really a video");
  seed({photo, clip});
  // Selecting the clip first lets the end of the test check that deleting another row leaves the
  // selection alone.
  controller().setSelectedID(clip.id);
  column();

  EXPECT_FALSE(list().hoveredRow().isValid());
  QTest::mouseMove(list().viewport(), centreOf(allRow(photo)));
  EXPECT_EQ(list().hoveredRow(), allRow(photo));
  QTest::mouseMove(list().viewport(), centreOf(allRow(clip)));
  EXPECT_EQ(list().hoveredRow(), allRow(clip));

  // The help texts differ by kind.
  struct Case {
    OverlayLibraryItem item;
    QString help;
  };
  const Case cases[] = {{photo, QStringLiteral("Remove Image")},
                        {clip, QStringLiteral("Remove from library (your video file is left untouched)")}};
  for (const Case& c : cases) {
    const QModelIndex row = allRow(c.item);
    const QPoint trash = list().trashRect(row).center();
    QTest::mouseMove(list().viewport(), trash);
    // A ToolTip help event sent straight to the viewport stands in for the hover delay; waitUntil
    // then polls because the tooltip shows asynchronously.
    QHelpEvent help(QEvent::ToolTip, trash, list().viewport()->mapToGlobal(trash));
    QApplication::sendEvent(list().viewport(), &help);
    EXPECT_TRUE(test::waitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == c.help; }))
        << c.help.toStdString();
    // Hidden so the next case's tooltip has to be shown afresh.
    QToolTip::hideText();
  }

  // A click on the trash deletes the item and its file without selecting the row first.
  const QModelIndex row = allRow(photo);
  const QPoint trash = list().trashRect(row).center();
  // Hovering first makes the trash appear on this row before it is clicked.
  QTest::mouseMove(list().viewport(), trash);
  QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, trash);
  ASSERT_EQ(controller().items().size(), 1u);
  EXPECT_EQ(controller().items()[0].id, clip.id);
  EXPECT_FALSE(QFileInfo::exists(inLibrary(photo.fileName)));
  EXPECT_EQ(controller().selectedID(), clip.id);
}

TEST_F(SidebarRowsAndMenusTest, RowsDrawTheirThumbnailBadgeAndName) {
  // A red image and a video on the placeholder; the row picture shows the red thumbnail and the badge.
  const OverlayLibraryItem photo = imageItem(QStringLiteral("Red square"));
  // 0xffff0000 is an opaque red fill, so a correct thumbnail makes the row's thumbnail area red.
  writeAll(inLibrary(photo.fileName), encoded(picture(32, 32, 0xffff0000), "png"));
  seed({photo});
  controller().thumbnail(photo);
  // settle() lets the thumbnail requested just before finish loading, so rowFor() already carries
  // it.
  settle();

  LibraryRow row = list().delegate().rowFor(photo);
  EXPECT_FALSE(row.thumbnail.isNull());
  EXPECT_FALSE(row.isVideo);
  QImage canvas(240, LibraryRow::kHeight, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    row.paint(painter, canvas.rect(), list().palette(), list().font(), false, false);
  }
  const QPoint inside = LibraryRow::thumbnailRect(canvas.rect()).center();
  // Red must be 255 and green under 30, which allows for scaling or blending at the edges but not
  // for the white background.
  EXPECT_EQ(QColor(canvas.pixel(inside)).red(), 255);
  EXPECT_LT(QColor(canvas.pixel(inside)).green(), 30);

  // A video row gets the dark badge in the thumbnail's bottom-trailing corner and the trash only when hovered.
  row.isVideo = true;
  // The copy matches canvas in size and format, while canvas keeps the unhovered drawing for the
  // comparison below.
  QImage hovered = canvas;
  hovered.fill(Qt::white);
  {
    QPainter painter(&hovered);
    row.paint(painter, hovered.rect(), list().palette(), list().font(), true, false);
  }
  const QRect thumb = LibraryRow::thumbnailRect(hovered.rect());
  // A point 3 px left of and 2 px above the thumbnail's bottom-right corner lies in the badge, so
  // it must not be the bright red of the thumbnail.
  EXPECT_LT(QColor(hovered.pixel(thumb.right() - 3, thumb.bottom() - 2)).red(), 200);
  const QRect trash = LibraryRow::trashRect(hovered.rect());
  int reddish = 0;
  for (int y = trash.top(); y <= trash.bottom(); ++y) {
    for (int x = trash.left(); x <= trash.right(); ++x) {
      const QColor colour(hovered.pixel(x, y));
      reddish += colour.red() > 200 && colour.green() < 150 ? 1 : 0;
      // The same pixel in the unhovered drawing must be pure white, so the trash is only painted
      // when hovered.
      EXPECT_EQ(canvas.pixel(x, y), qRgb(255, 255, 255)) << "trash drawn while not hovered";
    }
  }
  // More than 10 strongly red pixels inside the trash rect show that the hovered drawing has a red
  // trash icon.
  EXPECT_GT(reddish, 10);
}

}  // namespace
}  // namespace vidlark::library
