/*
 * Builds the library's sidebar column and keeps it in step with the controller and the sidebar
 * state. The constructor lays out a top panel (drop well, error line, search field), the list with
 * an empty-state overlay laid over it, and the bottom bar, then connects state and controller
 * signals to handlers. Menus and buttons mostly just set fields on the state; the matching present
 * handler then creates, replaces or tears down the rename sheets, the delete-folder confirmation,
 * the file importer or the URL popover. Selection travels both ways between the state's row tag
 * and the controller's selected id, and each direction stops early when the other already agrees.
 */
#include "library/SidebarColumn.h"

#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "library/AddImageFromURLPopover.h"
#include "library/DropWell.h"
#include "library/LibraryList.h"
#include "library/LibraryMessages.h"
#include "library/LibrarySidebarState.h"
#include "library/OverlayLibraryController.h"
#include "library/RenameSheet.h"
#include "library/SearchField.h"
#include "library/SidebarBottomBar.h"
#include "library/SidebarStyle.h"
#include "library/SidebarTags.h"
#include "platform/desktop/FileManager.h"
#include "platform/desktop/Symbols.h"

namespace vidlark::library {

namespace style = sidebar_style;

namespace {

// Menu texts treat "&" as a shortcut marker; outside text must show as it is.
QString menuText(const QString& text) {
  QString escaped = text;
  // For example a folder named "R&D" becomes "R&&D", which the menu draws as "R&D" with no
  // underlined shortcut letter.
  escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return escaped;
}

// Every image and movie type the system knows, as one file-dialog filter.
QString imagesAndMoviesFilter() {
  QStringList patterns;
  // Only types whose names start with "image/" or "video/" are kept.
  for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
    if (type.name().startsWith(QLatin1String("image/")) || type.name().startsWith(QLatin1String("video/"))) {
      for (const QString& pattern : type.globPatterns()) {
        // Several types can list the same glob, so each pattern is added only once and the filter
        // stays short.
        if (!patterns.contains(pattern)) {
          patterns.append(pattern);
        }
      }
    }
  }
  // The result has the "Description (pattern pattern …)" form that QFileDialog::setNameFilter
  // reads, with the patterns separated by spaces.
  return QStringLiteral("Images and Movies (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The top inset's background: the bar material.
class BarPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The whole panel is filled with the palette's Window colour, which is what barMaterial
    // returns.
    painter.fillRect(rect(), style::barMaterial(palette()));
  }
};

}  // namespace

// Delegates with default Options, so showInFileManager starts empty and the constructor below
// fills in the desktop file manager.
SidebarColumn::SidebarColumn(OverlayLibraryController& controller, LibrarySidebarState& state, QWidget* parent)
    : SidebarColumn(controller, state, Options{}, parent) {}

SidebarColumn::SidebarColumn(OverlayLibraryController& controller, LibrarySidebarState& state, Options options,
                             QWidget* parent)
    : QWidget(parent), controller_(controller), state_(state), options_(std::move(options)) {
  // The empty function is replaced here, so the item menu's action can call
  // options_.showInFileManager without checking it.
  if (!options_.showInFileManager) {
    options_.showInFileManager = [](const QList<QUrl>& files, std::function<void(bool)> done) {
      desktop::FileManager().showItems(files, std::move(done));
    };
  }
  // The column can shrink to 200 but asks for 240 through sizeHint; vertically it takes whatever
  // height it is given.
  setMinimumWidth(kMinimumWidth);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* top = new BarPanel(this);
  auto* topLayout = new QVBoxLayout(top);
  // Only a bottom margin, which separates the search field from the list.
  topLayout->setContentsMargins(0, 0, 0, 6);
  topLayout->setSpacing(4);
  dropWell_ = new DropWell(state_, top);
  topLayout->addWidget(dropWell_);
  errorLabel_ = new QLabel(top);
  // Plain text, so an error message that contains markup-like characters is shown literally.
  errorLabel_->setTextFormat(Qt::PlainText);
  errorLabel_->setWordWrap(true);
  errorLabel_->setAlignment(Qt::AlignCenter);
  errorLabel_->setContentsMargins(8, 0, 8, 0);
  errorLabel_->setFont(style::caption(font()));
  QPalette errorPalette = errorLabel_->palette();
  errorPalette.setColor(QPalette::WindowText, style::systemRed());
  errorLabel_->setPalette(errorPalette);
  topLayout->addWidget(errorLabel_);
  searchField_ = new SearchField(state_, top);
  topLayout->addWidget(searchField_);
  // The top panel gets no stretch; the list, added with stretch 1, takes all the extra height.
  layout->addWidget(top);

  list_ = new LibraryList(controller_, state_, this);
  layout->addWidget(list_, 1);

  // The overlay is a child of the list, so it is drawn over the list's contents in the list's
  // coordinates; it is not in a layout, so showEmptyState and resizeEvent size it to list_->rect()
  // by hand.
  overlay_ = new QWidget(list_);
  // Clicks and scrolls pass through the overlay to the list underneath.
  overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* overlayLayout = new QVBoxLayout(overlay_);
  overlayLayout->setSpacing(6);
  overlayIcon_ = new QLabel(overlay_);
  overlayIcon_->setAlignment(Qt::AlignCenter);
  overlayIcon_->setTextFormat(Qt::PlainText);
  overlayTitle_ = new QLabel(overlay_);
  overlayTitle_->setTextFormat(Qt::PlainText);
  overlayTitle_->setAlignment(Qt::AlignCenter);
  overlayTitle_->setWordWrap(true);
  QFont titleFont = style::headline(font());
  // The title is the bold headline font at 1.15 times its point size.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
  overlayTitle_->setFont(titleFont);
  overlayDescription_ = new QLabel(overlay_);
  overlayDescription_->setTextFormat(Qt::PlainText);
  overlayDescription_->setAlignment(Qt::AlignCenter);
  overlayDescription_->setWordWrap(true);
  QPalette secondaryPalette = overlayDescription_->palette();
  secondaryPalette.setColor(QPalette::WindowText, style::secondary(palette()));
  overlayDescription_->setPalette(secondaryPalette);
  // The icon label shares the dimmed palette; the pixmap is also drawn in the secondary colour in
  // showEmptyState.
  overlayIcon_->setPalette(secondaryPalette);
  // The stretches above and below centre the icon, title and description vertically in the list.
  overlayLayout->addStretch(1);
  overlayLayout->addWidget(overlayIcon_);
  overlayLayout->addWidget(overlayTitle_);
  overlayLayout->addWidget(overlayDescription_);
  overlayLayout->addStretch(1);

  bottomBar_ = new SidebarBottomBar(controller_, state_, this);
  layout->addWidget(bottomBar_);

  // The popover stays hidden until the state's showURLEntry turns true.
  popover_ = new AddImageFromURLPopover(controller_, state_, this);
  popover_->hide();

  // The two selection connections do not loop: a row tag change sets the controller's id, and the
  // controller's change signal then finds a tag with the same item id and returns.
  connect(&state_, &LibrarySidebarState::selectedRowTagChanged, this, &SidebarColumn::syncSelectionFromRowTag);
  connect(&controller_, &OverlayLibraryController::selectedIDChanged, this, &SidebarColumn::syncRowTagFromSelection);
  connect(&controller_, &OverlayLibraryController::lastErrorChanged, this, &SidebarColumn::showError);
  // The empty state depends on the items, the folders and the search text, so any of the three
  // recomputes it.
  connect(&controller_, &OverlayLibraryController::itemsChanged, this, &SidebarColumn::showEmptyState);
  connect(&controller_, &OverlayLibraryController::foldersChanged, this, &SidebarColumn::showEmptyState);
  connect(&state_, &LibrarySidebarState::librarySearchTextChanged, this, &SidebarColumn::showEmptyState);
  connect(&state_, &LibrarySidebarState::renamingItemChanged, this, &SidebarColumn::presentRenameItem);
  connect(&state_, &LibrarySidebarState::renamingFolderChanged, this, &SidebarColumn::presentRenameFolder);
  connect(&state_, &LibrarySidebarState::folderPendingDeleteChanged, this, &SidebarColumn::presentDeleteFolder);
  connect(&state_, &LibrarySidebarState::showImporterChanged, this, &SidebarColumn::presentImporter);
  connect(&state_, &LibrarySidebarState::showURLEntryChanged, this, &SidebarColumn::presentURLEntry);
  // The click only sets the state flag; presentImporter opens the dialog.
  connect(dropWell_, &DropWell::clicked, this, [this] { state_.setShowImporter(true); });
  // Dropped files go to the same controller call that the importer makes on accept.
  connect(dropWell_, &DropWell::filesDropped, this,
          [this](const QList<QUrl>& urls) { controller_.importFiles(urls, std::nullopt); });
  connect(bottomBar_, &SidebarBottomBar::newFolderRequested, this, &SidebarColumn::createFolder);
  connect(list_, &LibraryList::itemMenuRequested, this, [this](const OverlayLibraryItem& item, const QPoint& global) {
    // The unique_ptr is released to Qt right after WA_DeleteOnClose is set, so the menu deletes
    // itself when it closes; popup returns at once.
    auto menu = itemContextMenu(item);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu.release()->popup(global);
  });
  connect(list_, &LibraryList::folderMenuRequested, this, [this](const OverlayFolder& folder, const QPoint& global) {
    auto menu = folderContextMenu(folder);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu.release()->popup(global);
  });

  // The signals only report later changes, so the error line and the overlay are filled from the
  // current values once here.
  showError();
  showEmptyState();
  // A column made while the library already has a selection (the window closed and brought back) highlights it.
  syncRowTagFromSelection();
}

SidebarColumn::~SidebarColumn() = default;

RenameFolderSheet* SidebarColumn::renameFolderSheet() const {
  return renameFolderSheet_;
}

RenameItemSheet* SidebarColumn::renameItemSheet() const {
  return renameItemSheet_;
}

QMessageBox* SidebarColumn::deleteFolderDialog() const {
  return deleteFolderDialog_;
}

QFileDialog* SidebarColumn::importer() const {
  return importer_;
}

QSize SidebarColumn::sizeHint() const {
  // The width is always the ideal width; the height comes from the layout.
  return QSize(kIdealWidth, QWidget::sizeHint().height());
}

void SidebarColumn::syncSelectionFromRowTag() {
  const auto& tag = state_.selectedRowTag();
  // No tag, or a tag whose last piece is not a UUID, gives no id and so clears the controller's
  // selection.
  const std::optional<QUuid> id = tag ? itemID(*tag) : std::nullopt;
  // Only a real change is passed on, which ends the round trip with syncRowTagFromSelection.
  if (id != controller_.selectedID()) {
    controller_.setSelectedID(id);
  }
}

void SidebarColumn::syncRowTagFromSelection() {
  const auto& selected = controller_.selectedID();
  if (itemID(state_.selectedRowTag().value_or(QString())) == selected) {
    // Already in step: a highlighted folder row of the same item stays highlighted.
    return;
  }
  // Otherwise the selection is shown on the "all|<id>" row, or cleared when nothing is selected.
  state_.setSelectedRowTag(selected ? std::optional<QString>(allItemsRowTag(*selected)) : std::nullopt);
}

void SidebarColumn::showError() {
  const auto& error = controller_.lastError();
  errorLabel_->setText(error.value_or(QString()));
  // Without an error the label is hidden, so it takes no room in the top panel.
  errorLabel_->setVisible(error.has_value());
}

QWidget* SidebarColumn::emptyStateOverlay() const {
  // isVisibleTo(list_) looks only at the overlay's own shown state relative to the list, so it
  // answers correctly even when the column itself is not on screen.
  return overlay_->isVisibleTo(list_) ? overlay_ : nullptr;
}

QString SidebarColumn::emptyStateTitle() const {
  return emptyStateOverlay() ? overlayTitle_->text() : QString();
}

QString SidebarColumn::emptyStateDescription() const {
  return emptyStateOverlay() ? overlayDescription_->text() : QString();
}

void SidebarColumn::showEmptyState() {
  const qreal ratio = devicePixelRatioF();
  const auto symbol = [&](const QString& name) {
    // The symbol is rendered at 40×40 logical pixels times the device ratio, e.g. 80×80 pixels at
    // ratio 2; setting the ratio makes it lay out as 40×40.
    QPixmap pixmap =
        QPixmap::fromImage(desktop::symbolImage(name, (QSizeF(40, 40) * ratio).toSize(), style::secondary(palette())));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
  };
  // An empty library wins over a search. The no-results view needs a query that trims to something
  // and no item whose display name contains it, and folders are not searched; in every other case
  // the overlay hides.
  if (controller_.items().empty() && controller_.folders().empty()) {
    overlayIcon_->setPixmap(symbol(QStringLiteral("photo.on.rectangle.angled")));
    overlayTitle_->setText(messages::emptyLibraryTitle());
    overlayDescription_->setText(messages::emptyLibraryDescription());
    overlay_->show();
  } else if (isSearching(state_.librarySearchText()) &&
             filteredItems(controller_.items(), state_.librarySearchText()).empty()) {
    // The query exactly as typed, surrounding spaces included.
    overlayIcon_->setPixmap(symbol(QStringLiteral("magnifyingglass")));
    overlayTitle_->setText(messages::noSearchResultsTitle(state_.librarySearchText()));
    overlayDescription_->setText(messages::noSearchResultsDescription());
    overlay_->show();
  } else {
    overlay_->hide();
  }
  // Applied on every call so that the overlay covers the list as it is now.
  overlay_->setGeometry(list_->rect());
}

void SidebarColumn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The overlay is outside any layout, so a resize has to carry it along to keep it covering the
  // list.
  overlay_->setGeometry(list_->rect());
}

std::unique_ptr<QMenu> SidebarColumn::itemContextMenu(const OverlayLibraryItem& item) {
  auto menu = std::make_unique<QMenu>(this);
  menu->addAction(messages::renameItemMenu(), this, [this, item] {
    // The rename text is set before renamingItem, because setting renamingItem makes
    // presentRenameItem build the sheet, which should find the text already there.
    state_.setRenameText(item.displayName);
    state_.setRenamingItem(item);
  });
  menu->addAction(messages::showInFileManager(), this, [this, item] {
    // The done callback may run after the column is destroyed; the QPointer is then null and no
    // error is set.
    const QPointer<SidebarColumn> column(this);
    options_.showInFileManager({controller_.store().url(item)}, [column](bool shown) {
      // Silence would look as if the menu item did nothing.
      if (!shown && column) {
        column->controller_.setLastError(messages::noFileManager());
      }
    });
  });
  menu->addSeparator();
  // The submenu is filled now from the folders as they are, not when it opens.
  QMenu* moveTo = menu->addMenu(messages::moveToFolder());
  fillMoveToFolderMenu(*moveTo, item);
  menu->addSeparator();
  // Only the label depends on the kind; an item is deleted at once, while a folder goes through a
  // confirmation.
  const bool isVideo = item.kind == OverlayLibraryItemKind::video;
  menu->addAction(isVideo ? messages::deleteVideo() : messages::deleteImage(), this,
                  [this, item] { controller_.deleteItem(item); });
  return menu;
}

void SidebarColumn::fillMoveToFolderMenu(QMenu& menu, const OverlayLibraryItem& item) {
  for (const OverlayFolder& folder : controller_.folders()) {
    // Only the ids are captured, so the action does not hold copies of the whole folder or item.
    const QUuid folderID = folder.id;
    const QUuid itemID = item.id;
    // Every folder is listed, including the one the item is already in.
    menu.addAction(menuText(folder.name), this, [this, folderID, itemID] { controller_.setFolder(folderID, itemID); });
  }
  // Trace: with folders A and B and the item in A the menu is A, B, separator, Remove from Folder;
  // with no folders and an unfiled item it is only New Folder…; with no folders but a filed item
  // it is Remove from Folder and New Folder…, with no separator.
  if (item.folderID) {
    if (!controller_.folders().empty()) {
      menu.addSeparator();
    }
    const QUuid itemID = item.id;
    menu.addAction(messages::removeFromFolder(), this, [this, itemID] { controller_.setFolder(std::nullopt, itemID); });
  }
  if (controller_.folders().empty()) {
    menu.addAction(messages::newFolderMenu(), this, [this, item] { newFolderForItem(item); });
  }
}

std::unique_ptr<QMenu> SidebarColumn::folderContextMenu(const OverlayFolder& folder) {
  auto menu = std::make_unique<QMenu>(this);
  menu->addAction(messages::renameFolderMenu(), this, [this, folder] {
    state_.setFolderRenameText(folder.name);
    state_.setRenamingFolder(folder);
  });
  menu->addSeparator();
  // Only marks the folder as pending; presentDeleteFolder then asks for confirmation.
  menu->addAction(messages::deleteFolder(), this, [this, folder] { state_.setFolderPendingDelete(folder); });
  return menu;
}

void SidebarColumn::createFolder() {
  const OverlayFolder folder = controller_.createFolder();
  // The name goes into the rename text before the folder is handed over, so the sheet that
  // presentRenameFolder opens starts with it.
  state_.setFolderRenameText(messages::newFolderName());
  state_.setRenamingFolder(folder);
}

void SidebarColumn::newFolderForItem(const OverlayLibraryItem& item) {
  // As in createFolder, the controller returns the new folder and its rename sheet is opened with
  // the default name filled in.
  const OverlayFolder folder = controller_.createFolder(item.id);
  state_.setFolderRenameText(messages::newFolderName());
  state_.setRenamingFolder(folder);
}

void SidebarColumn::presentRenameItem() {
  // Any open sheet is torn down first, so clearing renamingItem closes the sheet and a new item
  // replaces it; deleteLater defers the deletion until control returns to the event loop, while
  // the pointer is cleared at once.
  if (renameItemSheet_) {
    renameItemSheet_->hide();
    renameItemSheet_->deleteLater();
    renameItemSheet_ = nullptr;
  }
  if (const auto& item = state_.renamingItem()) {
    renameItemSheet_ = new RenameItemSheet(controller_, state_, *item, this);
    renameItemSheet_->open();
  }
}

void SidebarColumn::presentRenameFolder() {
  // Same order as presentRenameItem: close any current sheet, then open one only when the state
  // names a folder.
  if (renameFolderSheet_) {
    renameFolderSheet_->hide();
    renameFolderSheet_->deleteLater();
    renameFolderSheet_ = nullptr;
  }
  if (const auto& folder = state_.renamingFolder()) {
    renameFolderSheet_ = new RenameFolderSheet(controller_, state_, *folder, this);
    renameFolderSheet_->open();
  }
}

void SidebarColumn::presentDeleteFolder() {
  const auto& pending = state_.folderPendingDelete();
  if (!pending) {
    if (deleteFolderDialog_) {
      // The member is cleared before the dialog is hidden, so a nested call back into this handler
      // finds no dialog.
      QMessageBox* dialog = deleteFolderDialog_;
      deleteFolderDialog_ = nullptr;
      dialog->hide();
      dialog->deleteLater();
    }
    return;
  }
  // When another folder becomes pending while the dialog is open, only the text changes; the
  // finished handler reads the state when it runs, so it deletes whichever folder is pending at
  // that moment.
  if (deleteFolderDialog_) {
    deleteFolderDialog_->setText(messages::deleteFolderTitle(pending->name));
    return;
  }
  auto* dialog = new QMessageBox(this);
  deleteFolderDialog_ = dialog;
  // Window-modal and opened with open(), so the call returns at once and the answer comes through
  // finished.
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setIcon(QMessageBox::Warning);
  dialog->setTextFormat(Qt::PlainText);
  // The question is the dialog's text, where it is always shown whole; a window manager cuts long window titles.
  dialog->setWindowTitle(messages::deleteFolder());
  dialog->setText(messages::deleteFolderTitle(pending->name));
  dialog->setInformativeText(messages::deleteFolderMessage());
  QPushButton* remove = dialog->addButton(messages::deleteFolder(), QMessageBox::DestructiveRole);
  QPushButton* cancel = dialog->addButton(messages::cancel(), QMessageBox::RejectRole);
  // Cancel is both the default and the escape button, so neither Return nor Esc deletes the
  // folder.
  dialog->setDefaultButton(cancel);
  dialog->setEscapeButton(cancel);
  // However the dialog ends, the pending folder is cleared; only "Delete Folder" deletes it first.
  connect(dialog, &QMessageBox::finished, this, [this, dialog, remove] {
    if (dialog->clickedButton() == remove) {
      if (const auto folder = state_.folderPendingDelete()) {
        controller_.deleteFolder(folder->id);
      }
    }
    // Clearing the pending folder calls this handler again, and that call hides the dialog and
    // deletes it later.
    state_.setFolderPendingDelete(std::nullopt);
  });
  dialog->open();
}

void SidebarColumn::presentImporter() {
  // The flag turning false closes an open importer by rejecting it; its finished handler then sets
  // the flag to false again.
  if (!state_.showImporter()) {
    if (importer_) {
      importer_->reject();
    }
    return;
  }
  // While an importer is open, asking for it again does nothing.
  if (importer_) {
    return;
  }
  auto* importer = new QFileDialog(this);
  importer_ = importer;
  // The dialog deletes itself when it closes and importer_ turns null, so the next request builds
  // a fresh one.
  importer->setAttribute(Qt::WA_DeleteOnClose);
  importer->setFileMode(QFileDialog::ExistingFiles);
  importer->setAcceptMode(QFileDialog::AcceptOpen);
  importer->setNameFilter(imagesAndMoviesFilter());
  importer->setWindowModality(Qt::WindowModal);
  // Read the picks when the dialog is accepted: Qt's own dialog reports them only as file names, a desktop's
  // dialog only as URLs, and both answer selectedUrls().
  connect(importer, &QFileDialog::accepted, this, [this, importer] {
    const QList<QUrl> urls = importer->selectedUrls();
    if (!urls.isEmpty()) {
      controller_.importFiles(urls, std::nullopt);
    }
  });
  // Runs whether the dialog was accepted or rejected, so the state's flag ends up false once the
  // dialog closes.
  connect(importer, &QFileDialog::finished, this, [this] { state_.setShowImporter(false); });
  importer->open();
}

void SidebarColumn::presentURLEntry() {
  if (state_.showURLEntry()) {
    // The popover is anchored to the bottom bar's URL button.
    popover_->presentAt(bottomBar_->urlButton());
  } else if (popover_->isVisible()) {
    popover_->hide();
  }
}

}  // namespace vidlark::library
