#pragma once

#include <QLayout>
#include <QList>

namespace vidlark::mainwindow {

// A row of items that goes on in a new line below when the width runs out, as text does; each line's items are
// centred on the line. As narrow as its widest item, as tall as its lines at the width it is given.
class WrappingRow final : public QLayout {
 public:
  WrappingRow(int horizontalSpacing, int lineSpacing, QWidget* parent = nullptr);
  ~WrappingRow() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;

  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

  // How many lines the items take at `width` (the layout's margins included).
  int lineCount(int width) const;

 private:
  // Lays the items out in `rect` (moving them only when `apply`); returns the height used.
  int arrange(const QRect& rect, bool apply, int* lines = nullptr) const;

  QList<QLayoutItem*> items_;
  int horizontalSpacing_;
  int lineSpacing_;
};

}  // namespace vidlark::mainwindow
