/*
 * Drives the sidebar column's rename sheets and folder-delete dialog through what a user touches:
 * menu entries, the sheet's field, Save and Cancel, Return and Escape, and the dialog's buttons.
 * Each test starts from one folder holding an image and one unfiled video. A sheet or dialog opens
 * either from a menu action or by setting the pending item or folder on the shared sidebar state.
 * After each close the tests check the controller's stored names and folders and that the state's
 * pending field is empty again.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "library/RenameSheet.h"
#include "library/SidebarBottomBar.h"
#include "tests/library/sidebar/SidebarTestSupport.h"

namespace vidlark::library {
namespace {

using namespace testing;

class SidebarSheetsTest : public SidebarFixture {
 protected:
  // The folder is made first so the image can carry its id; seed keeps the given order, so photo
  // is items()[0] and clip items()[1].
  void SetUp() override {
    SidebarFixture::SetUp();
    stage = folder(QStringLiteral("Stage"));
    photo = imageItem(QStringLiteral("Photo"), stage.id);
    clip = videoItem(QStringLiteral("Clip"));
    seed({photo, clip}, {stage});
  }

  // Finds the entry by its exact text, ellipsis included; a failed ASSERT here ends only this
  // helper, not the calling test.
  void trigger(const QMenu& menu, const QString& text) {
    QAction* action = entry(menu, text);
    ASSERT_NE(action, nullptr) << text.toStdString();
    action->trigger();
  }

  // Replaces the text key by key rather than with setText, so each edit reaches the sidebar state
  // as typing would.
  void typeInto(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }

  // Linear search of the controller's items; an id not in the library gives an empty string.
  QString nameOf(const QUuid& id) {
    for (const auto& item : controller().items()) {
      if (item.id == id) {
        return item.displayName;
      }
    }
    return {};
  }

  OverlayFolder stage;
  OverlayLibraryItem photo, clip;
};

TEST_F(SidebarSheetsTest, RenameImageSheetCommitsTheTrimmedNameAndCancelKeepsTheOldOne) {
  // Selecting the video first lets the test see the selected title follow the rename.
  controller().setSelectedID(clip.id);
  auto menu = column().itemContextMenu(clip);
  trigger(*menu, QStringLiteral("Rename…"));
  RenameItemSheet* sheet = column().renameItemSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->title(), QStringLiteral("Rename Image"));  // also for a video
  EXPECT_EQ(sheet->field()->text(), QStringLiteral("Clip"));
  EXPECT_EQ(sheet->field()->placeholderText(), QStringLiteral("Name"));

  // The padding stays in the state's text while typing; only saving trims it.
  typeInto(sheet->field(), QStringLiteral("  Opening Titles  "));
  EXPECT_EQ(state().renameText(), QStringLiteral("  Opening Titles  "));
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  EXPECT_EQ(nameOf(clip.id), QStringLiteral("Opening Titles"));
  EXPECT_EQ(videoTitle, QStringLiteral("Opening Titles"));  // the selected video's title follows
  EXPECT_EQ(state().renamingItem(), std::nullopt);
  // The test polls until the column no longer exposes a sheet instead of expecting it gone at
  // once.
  EXPECT_TRUE(test::waitUntil([this] { return column().renameItemSheet() == nullptr; }));

  // Cancel after editing changes nothing.
  trigger(*column().itemContextMenu(controller().items()[1]), QStringLiteral("Rename…"));
  sheet = column().renameItemSheet();
  ASSERT_NE(sheet, nullptr);
  // The sheet starts from the saved name, not from the text typed last time.
  EXPECT_EQ(sheet->field()->text(), QStringLiteral("Opening Titles"));
  typeInto(sheet->field(), QStringLiteral("Something else"));
  QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(nameOf(clip.id), QStringLiteral("Opening Titles"));
  EXPECT_EQ(state().renamingItem(), std::nullopt);
  EXPECT_EQ(state().renameText(), QStringLiteral("Something else"));  // kept until the next opener
}

TEST_F(SidebarSheetsTest, BlankTextDisablesSaveAndReturnClosesWithoutAChange) {
  column();
  // Opening straight through the state: the text is set before the item, so the field starts as
  // Photo.
  state().setRenameText(QStringLiteral("Photo"));
  state().setRenamingItem(photo);
  RenameItemSheet* sheet = column().renameItemSheet();
  ASSERT_NE(sheet, nullptr);
  struct Case {
    QString text;
    bool saveEnabled;
  };
  // Save follows the trimmed text: spaces or a tab alone leave nothing and disable it, while " x "
  // trims to x.
  const Case cases[] = {{QStringLiteral("   "), false}, {QStringLiteral("\t "), false}, {QStringLiteral(" x "), true}};
  for (const Case& c : cases) {
    typeInto(sheet->field(), c.text);
    EXPECT_EQ(sheet->saveButton()->isEnabled(), c.saveEnabled) << c.text.toStdString();
  }
  typeInto(sheet->field(), QStringLiteral("   "));
  // Return on blank text closes like Cancel rather than saving an empty name.
  QTest::keyClick(sheet->field(), Qt::Key_Return);
  EXPECT_EQ(state().renamingItem(), std::nullopt);
  EXPECT_EQ(nameOf(photo.id), QStringLiteral("Photo"));

  // Escape is a Cancel.
  state().setRenamingItem(photo);
  sheet = column().renameItemSheet();
  ASSERT_NE(sheet, nullptr);
  typeInto(sheet->field(), QStringLiteral("Other"));
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_EQ(state().renamingItem(), std::nullopt);
  EXPECT_EQ(nameOf(photo.id), QStringLiteral("Photo"));
}

TEST_F(SidebarSheetsTest, NewFolderOpensItsRenameSheetAndReturnSavesOnce) {
  column();
  // One click adds a folder named New Folder and opens its rename sheet; with the seeded folder
  // that makes two.
  QTest::mouseClick(column().bottomBar()->newFolderButton(), Qt::LeftButton);
  ASSERT_EQ(controller().folders().size(), 2u);
  const OverlayFolder made = controller().folders().back();
  EXPECT_EQ(made.name, QStringLiteral("New Folder"));
  RenameFolderSheet* sheet = column().renameFolderSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), QStringLiteral("Rename Folder"));
  EXPECT_EQ(sheet->field()->text(), QStringLiteral("New Folder"));
  EXPECT_EQ(sheet->field()->placeholderText(), QStringLiteral("Folder name"));
  EXPECT_TRUE(list().isExpanded(list().groupHeader(made.id)));

  typeInto(sheet->field(), QStringLiteral("  Guests "));
  QTest::keyClick(sheet->field(), Qt::Key_Return);
  EXPECT_EQ(controller().folders().back().name, QStringLiteral("Guests"));
  EXPECT_EQ(state().renamingFolder(), std::nullopt);

  // Cancelling the sheet of a second new folder keeps it as "New Folder".
  column().createFolder();
  ASSERT_NE(column().renameFolderSheet(), nullptr);
  QTest::mouseClick(column().renameFolderSheet()->cancelButton(), Qt::LeftButton);
  ASSERT_EQ(controller().folders().size(), 3u);
  EXPECT_EQ(controller().folders().back().name, QStringLiteral("New Folder"));

  // The folder menu's rename starts from the current name.
  trigger(*column().folderContextMenu(controller().folders()[1]), QStringLiteral("Rename Folder…"));
  // folders()[1] is the Guests folder, since [0] is the seeded Stage.
  ASSERT_NE(column().renameFolderSheet(), nullptr);
  EXPECT_EQ(column().renameFolderSheet()->field()->text(), QStringLiteral("Guests"));
}

TEST_F(SidebarSheetsTest, DeletingAFolderWaitsForTheConfirmation) {
  column();
  auto menu = column().folderContextMenu(stage);
  EXPECT_EQ(entries(*menu), (QStringList{"Rename Folder…", "-", "Delete Folder"}));
  trigger(*menu, QStringLiteral("Delete Folder"));
  QMessageBox* dialog = column().deleteFolderDialog();
  ASSERT_NE(dialog, nullptr);
  // Choosing the entry only opens the dialog.
  EXPECT_EQ(controller().folders().size(), 1u);  // nothing deleted yet
  EXPECT_EQ(dialog->text(), QStringLiteral("Delete the folder “Stage”?"));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Delete Folder"));  // short: the question is in the text
  EXPECT_EQ(dialog->textFormat(), Qt::PlainText);
  EXPECT_EQ(dialog->informativeText(),
            QStringLiteral("The images and videos inside stay in your library (they move to All Items). Only the "
                           "folder is removed."));

  // qobject_cast gives null for a button that is not a push button, so the asserts check presence
  // and type together.
  QPushButton* cancel = nullptr;
  QPushButton* remove = nullptr;
  for (QAbstractButton* button : dialog->buttons()) {
    if (button->text() == QStringLiteral("Cancel")) {
      cancel = qobject_cast<QPushButton*>(button);
    } else if (button->text() == QStringLiteral("Delete Folder")) {
      remove = qobject_cast<QPushButton*>(button);
    }
  }
  ASSERT_NE(cancel, nullptr);
  ASSERT_NE(remove, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_EQ(controller().folders().size(), 1u);
  EXPECT_EQ(state().folderPendingDelete(), std::nullopt);

  // Escape is a cancel too.
  controller().renameFolder(stage.id, QStringLiteral("Backstage & Co"));
  // Opened from the state this time; the question uses the folder's current name, with the & shown
  // as written because the text is plain.
  state().setFolderPendingDelete(controller().folders()[0]);
  dialog = column().deleteFolderDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->text(), QStringLiteral("Delete the folder “Backstage & Co”?"));
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_EQ(controller().folders().size(), 1u);
  EXPECT_EQ(state().folderPendingDelete(), std::nullopt);

  state().setFolderPendingDelete(controller().folders()[0]);
  dialog = column().deleteFolderDialog();
  ASSERT_NE(dialog, nullptr);
  for (QAbstractButton* button : dialog->buttons()) {
    if (button->text() == QStringLiteral("Delete Folder")) {
      QTest::mouseClick(button, Qt::LeftButton);
    }
  }
  EXPECT_TRUE(controller().folders().empty());
  EXPECT_EQ(state().folderPendingDelete(), std::nullopt);
  // Both items survive: the image loses its folder id and keeps its All Items row while the
  // folder's group header goes away.
  ASSERT_EQ(controller().items().size(), 2u);
  EXPECT_EQ(controller().items()[0].folderID, std::nullopt);  // the item stays, unfiled
  EXPECT_FALSE(list().groupHeader(stage.id).isValid());
  EXPECT_TRUE(allRow(photo).isValid());
}

}  // namespace
}  // namespace vidlark::library
