#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

namespace vidlark::library {

class LibrarySidebarState;

// The dashed box at the top of the sidebar: files and folders dropped on it, or picked after a click on it, go to
// the library. It shows the drag hovering over it through the state's isDropTargeted (blue while true).
class DropWell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 60;
  static constexpr int kPadding = 8;

  explicit DropWell(LibrarySidebarState& state, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void clicked();
  void filesDropped(const QList<QUrl>& urls);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  LibrarySidebarState& state_;
  bool pressed_ = false;
};

}  // namespace vidlark::library
