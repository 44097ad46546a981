#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vidlark::library {

class LibrarySidebarState;

// The search row: a magnifying glass, the borderless field bound to librarySearchText and, while the text is not
// empty, a button that clears it. Every keystroke filters the list at once.
class SearchField : public QWidget {
  Q_OBJECT

 public:
  explicit SearchField(LibrarySidebarState& state, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  QToolButton* clearButton() const { return clear_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showState();

  LibrarySidebarState& state_;
  QLineEdit* field_;
  QToolButton* clear_;
};

}  // namespace vidlark::library
