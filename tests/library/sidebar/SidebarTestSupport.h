#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <memory>

#include "library/LibraryList.h"
#include "library/LibraryListDelegate.h"
#include "library/LibraryListModel.h"
#include "library/LibrarySidebarState.h"
#include "library/SidebarColumn.h"
#include "library/SidebarTags.h"
#include "platform/settings/SettingsStore.h"
#include "tests/library/LibraryTestSupport.h"

namespace vidlark::library::testing {

// A shown sidebar column over a library in a temporary folder and an in-memory settings suite.
class SidebarFixture : public LibraryFixture {
 protected:
  void TearDown() override {
    column_.reset();
    state_.reset();
    LibraryFixture::TearDown();
  }

  std::shared_ptr<settings::SettingsStore> suite() {
    if (!suite_) {
      suite_ = std::make_shared<settings::SettingsStore>();
    }
    return suite_;
  }

  LibrarySidebarState& state() {
    if (!state_) {
      state_ = std::make_unique<LibrarySidebarState>(SharedSettings(suite()));
    }
    return *state_;
  }

  SidebarColumn& column() {
    if (!column_) {
      SidebarColumn::Options options;
      options.showInFileManager = [this](const QList<QUrl>& files, std::function<void(bool)> done) {
        revealed.append(files);
        done(revealSucceeds);
      };
      column_ = std::make_unique<SidebarColumn>(controller(), state(), options);
      column_->resize(260, 640);
      column_->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(column_.get()));
    }
    return *column_;
  }
  // A new window over the same controller and suite, as after closing and reopening it.
  void reopenWindow() {
    closeWindow();
    column();
  }
  void closeWindow() {
    column_.reset();
    state_.reset();
  }

  LibraryList& list() { return *column().list(); }

  // A library of the given items and folders, saved, with nothing selected.
  void seed(std::vector<OverlayLibraryItem> items, std::vector<OverlayFolder> folders = {}) {
    controller().setItems(std::move(items));
    controller().setFolders(std::move(folders));
    controller().save();
  }

  // Rows as the list shows them; invalid when not shown.
  QModelIndex row(const QString& tag) { return list().rowWithTag(tag); }
  QModelIndex allRow(const OverlayLibraryItem& item) { return row(allItemsRowTag(item.id)); }
  QModelIndex folderRow(const OverlayFolder& folder, const OverlayLibraryItem& item) {
    return row(folderRowTag(folder.id, item.id));
  }
  QModelIndex child(const QModelIndex& parent, int row) { return list().model()->index(row, 0, parent); }
  QModelIndex topLevel(int row) { return list().model()->index(row, 0); }
  int topLevelCount() { return list().model()->rowCount(); }
  static QString text(const QModelIndex& row) { return row.data(Qt::DisplayRole).toString(); }

  QPoint centreOf(const QModelIndex& row) { return list().visualRect(row).center(); }

  void click(const QModelIndex& row, Qt::KeyboardModifiers modifiers = {}) {
    ASSERT_TRUE(row.isValid());
    list().scrollTo(row);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, modifiers, centreOf(row));
  }

  // The highlighted row's tag, or none.
  std::optional<QString> highlightedTag() {
    const auto selected = list().selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
      return std::nullopt;
    }
    return selected.front().data(LibraryListModel::tagRole).toString();
  }

  // Drops a plain text on the list at a position, as a drag from the list or from another program would.
  bool dropText(const QString& text, const QPoint& position) {
    QMimeData mime;
    mime.setText(text);
    return drop(mime, position);
  }

  bool drop(const QMimeData& mime, const QPoint& position) {
    // The enter makes the list the drag's target; moves and the drop go to that target only.
    QDragEnterEvent enter(position, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list().viewport(), &enter);
    QDragMoveEvent move(position, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list().viewport(), &move);
    QDropEvent event(QPointF(position), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list().viewport(), &event);
    return event.isAccepted();
  }

  // Texts of a menu's entries, "-" for a divider, ">" before a submenu's title.
  static QStringList entries(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
      if (action->isSeparator()) {
        texts.append(QStringLiteral("-"));
      } else if (action->menu() != nullptr) {
        texts.append(QStringLiteral(">") + action->text());
      } else {
        texts.append(action->text());
      }
    }
    return texts;
  }

  static QAction* entry(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
      if (action->text() == text) {
        return action;
      }
    }
    return nullptr;
  }

  static QMenu* submenu(const QMenu& menu, const QString& text) {
    QAction* action = entry(menu, text);
    return action ? action->menu() : nullptr;
  }

  QList<QUrl> revealed;
  bool revealSucceeds = true;  // whether a file manager answers

 private:
  std::shared_ptr<settings::SettingsStore> suite_;
  std::unique_ptr<LibrarySidebarState> state_;
  std::unique_ptr<SidebarColumn> column_;
};

inline OverlayFolder folder(const QString& name) {
  return OverlayFolder{QUuid::createUuid(), name};
}

}  // namespace vidlark::library::testing
