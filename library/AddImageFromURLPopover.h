#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vidlark::library {

class LibrarySidebarState;
class OverlayLibraryController;

// The "Add Image from URL" popover: a field bound to urlText, the library's error in red, Cancel and Add. It is
// shown while showURLEntry is true, closes on Cancel, on a successful download and on a click outside it; a failed
// download keeps it open with the typed text.
class AddImageFromURLPopover : public QFrame {
  Q_OBJECT

 public:
  AddImageFromURLPopover(OverlayLibraryController& controller, LibrarySidebarState& state, QWidget* parent = nullptr);

  // Shows it next to the anchor (above it when there is no room below).
  void presentAt(QWidget* anchor);

  QLineEdit* field() const { return field_; }
  QLabel* errorLabel() const { return error_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* cancelButton() const { return cancel_; }

  // Starts the download of what the field holds.
  void startDownload();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void showError();
  void showText();

  OverlayLibraryController& controller_;
  LibrarySidebarState& state_;
  QLineEdit* field_;
  QLabel* error_;
  QPushButton* cancel_;
  QPushButton* add_;
};

}  // namespace vidlark::library
