#pragma once

#include <QDialog>

#include "library/OverlayLibraryItem.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vidlark::library {

class LibrarySidebarState;
class OverlayLibraryController;

// The layout both rename sheets share: a title, a field with a placeholder, and Cancel and Save. Save (the default
// button) is disabled while the text holds nothing but spaces and tabs; Return in the field runs the same action
// whatever it holds. Either action closes the sheet; so do Escape and closing the window, as a Cancel.
class RenameSheet : public QDialog {
  Q_OBJECT

 public:
  QLineEdit* field() const { return field_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }
  QString title() const;

  void save();
  void cancel();

 protected:
  RenameSheet(const QString& title, const QString& placeholder, QWidget* parent);
  void setText(const QString& text);
  virtual void commit(const QString& text) = 0;
  virtual void dismiss() = 0;
  virtual QString boundText() const = 0;
  virtual void setBoundText(const QString& text) = 0;
  void bindText();

  void reject() override;

 private:
  QLabel* title_;
  QLineEdit* field_;
  QPushButton* cancel_;
  QPushButton* save_;
  bool finished_ = false;
};

// Renames a folder: the text goes as typed to renameFolder, which trims it and ignores an empty name.
class RenameFolderSheet : public RenameSheet {
  Q_OBJECT

 public:
  RenameFolderSheet(OverlayLibraryController& controller, LibrarySidebarState& state, OverlayFolder folder,
                    QWidget* parent = nullptr);

 protected:
  void commit(const QString& text) override;
  void dismiss() override;
  QString boundText() const override;
  void setBoundText(const QString& text) override;

 private:
  OverlayLibraryController& controller_;
  LibrarySidebarState& state_;
  OverlayFolder folder_;
};

// Renames an image or a video: the text is trimmed of white space and line breaks, and an empty result renames
// nothing.
class RenameItemSheet : public RenameSheet {
  Q_OBJECT

 public:
  RenameItemSheet(OverlayLibraryController& controller, LibrarySidebarState& state, OverlayLibraryItem item,
                  QWidget* parent = nullptr);

 protected:
  void commit(const QString& text) override;
  void dismiss() override;
  QString boundText() const override;
  void setBoundText(const QString& text) override;

 private:
  OverlayLibraryController& controller_;
  LibrarySidebarState& state_;
  OverlayLibraryItem item_;
};

}  // namespace vidlark::library
