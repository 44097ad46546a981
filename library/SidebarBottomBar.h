#pragma once

#include <QWidget>

class QToolButton;

namespace vidlark::library {

class LibrarySidebarState;
class OverlayLibraryController;

// A small spinning indicator, shown in place of a button's symbol while work runs.
class SmallProgressIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit SmallProgressIndicator(QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int timer_ = 0;
  int step_ = 0;
};

// The bar under the list: the button that opens the Add Image from URL popover (a spinner and disabled while a
// download runs) and the New Folder button, both at the leading end.
class SidebarBottomBar : public QWidget {
  Q_OBJECT

 public:
  SidebarBottomBar(OverlayLibraryController& controller, LibrarySidebarState& state, QWidget* parent = nullptr);

  QToolButton* urlButton() const { return urlButton_; }
  QToolButton* newFolderButton() const { return newFolderButton_; }
  SmallProgressIndicator* progressIndicator() const { return spinner_; }

 signals:
  void newFolderRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showDownloading();

  OverlayLibraryController& controller_;
  LibrarySidebarState& state_;
  QToolButton* urlButton_;
  SmallProgressIndicator* spinner_;
  QToolButton* newFolderButton_;
};

}  // namespace vidlark::library
