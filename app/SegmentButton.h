#pragma once

#include <QToolButton>

namespace vidlark {

// One segment of a segmented picker: a checkable button whose chosen state is drawn in the appearance's accent
// colour, so that the choice reads at a glance in the light and in the dark appearance alike.
class SegmentButton final : public QToolButton {
  Q_OBJECT

 public:
  explicit SegmentButton(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vidlark
