/*
 * Builds the rename dialogs. The base class owns the widgets and the single-finish guard. The
 * subclasses supply four hooks: commit, dismiss, boundText and setBoundText. Typing is mirrored
 * into LibrarySidebarState through setBoundText, and Save commits the text read back from that
 * state, not from the field. dismiss clears the state's renaming target.
 */
#include "library/RenameSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/IsBlank.h"
#include "library/LibraryMessages.h"
#include "library/LibrarySidebarState.h"
#include "library/OverlayLibraryController.h"
#include "library/SidebarStyle.h"

namespace vidlark::library {

RenameSheet::RenameSheet(const QString& title, const QString& placeholder, QWidget* parent)
    : QDialog(parent),
      title_(new QLabel(title, this)),
      field_(new QLineEdit(this)),
      cancel_(new QPushButton(messages::cancel(), this)),
      save_(new QPushButton(messages::save(), this)) {
  setWindowTitle(title);
  setWindowModality(Qt::WindowModal);
  setFixedWidth(320);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(10);
  title_->setFont(sidebar_style::headline(font()));
  title_->setTextFormat(Qt::PlainText);
  layout->addWidget(title_);
  field_->setPlaceholderText(placeholder);
  field_->setFixedWidth(280);
  layout->addWidget(field_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);
  layout->addLayout(buttons);
  save_->setDefault(true);
  // An auto-default Cancel would become the default button whenever it took focus, taking Return
  // away from Save.
  cancel_->setAutoDefault(false);

  connect(cancel_, &QPushButton::clicked, this, &RenameSheet::cancel);
  connect(save_, &QPushButton::clicked, this, &RenameSheet::save);
  connect(field_, &QLineEdit::returnPressed, this, &RenameSheet::save);
  // textEdited fires only on user edits, not on setText, so loading the bound text does not echo
  // back into the state.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
    setBoundText(text);
    save_->setEnabled(!isBlank(text));
  });
}

QString RenameSheet::title() const {
  return title_->text();
}

void RenameSheet::bindText() {
  // The derived constructors call this, not the base one, because a virtual call inside the base
  // constructor would not reach their boundText.
  setText(boundText());
}

void RenameSheet::setText(const QString& text) {
  field_->setText(text);
  field_->selectAll();
  save_->setEnabled(!isBlank(text));
}

void RenameSheet::save() {
  // Return in the field reaches both the field and the default button; the first one wins.
  if (finished_) {
    return;
  }
  finished_ = true;
  // The committed text is the state's copy, which matches the field as long as every edit went
  // through setBoundText.
  commit(boundText());
  dismiss();
}

void RenameSheet::cancel() {
  if (finished_) {
    return;
  }
  finished_ = true;
  dismiss();
}

// Escape and closing the window reach reject, which goes through cancel, so they obey the same
// guard and dismiss.
void RenameSheet::reject() {
  cancel();
}

RenameFolderSheet::RenameFolderSheet(OverlayLibraryController& controller, LibrarySidebarState& state,
                                     OverlayFolder folder, QWidget* parent)
    : RenameSheet(messages::renameFolderTitle(), messages::folderNamePlaceholder(), parent),
      controller_(controller),
      state_(state),
      folder_(std::move(folder)) {
  bindText();
}

void RenameFolderSheet::commit(const QString& text) {
  // The text is passed untrimmed, even when blank, since Return can save while the button is
  // disabled.
  controller_.renameFolder(folder_.id, text);
}

void RenameFolderSheet::dismiss() {
  state_.setRenamingFolder(std::nullopt);
}

QString RenameFolderSheet::boundText() const {
  return state_.folderRenameText();
}

void RenameFolderSheet::setBoundText(const QString& text) {
  state_.setFolderRenameText(text);
}

RenameItemSheet::RenameItemSheet(OverlayLibraryController& controller, LibrarySidebarState& state,
                                 OverlayLibraryItem item, QWidget* parent)
    : RenameSheet(messages::renameItemTitle(), messages::itemNamePlaceholder(), parent),
      controller_(controller),
      state_(state),
      item_(std::move(item)) {
  bindText();
}

void RenameItemSheet::commit(const QString& text) {
  // For example, "  Clip \n" is renamed to "Clip", and a text of only spaces renames nothing.
  const QString name = text.trimmed();
  if (!name.isEmpty()) {
    controller_.renameItem(item_.id, name);
  }
}

void RenameItemSheet::dismiss() {
  state_.setRenamingItem(std::nullopt);
}

QString RenameItemSheet::boundText() const {
  return state_.renameText();
}

void RenameItemSheet::setBoundText(const QString& text) {
  state_.setRenameText(text);
}

}  // namespace vidlark::library
