#pragma once

#include <QLabel>

namespace vidlark::lowerthird {

// A one-line plain-text label that cuts its text at the end with an ellipsis when it is too wide (control
// characters show as spaces); text() keeps the whole text.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vidlark::lowerthird
