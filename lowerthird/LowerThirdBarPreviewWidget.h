#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "lowerthird/LowerThirdBarPreviewView.h"

namespace vidlark::lowerthird {

// The bar preview on its own, as the design window shows it: paints its record over its whole size and, only
// while that scrolls and the widget is shown, repaints on a display-rate timer. A frozen preview or text that
// stands still costs nothing between changes.
class LowerThirdBarPreviewWidget : public QWidget {
  Q_OBJECT

 public:
  // Seconds since 1 January 2001 UTC.
  using Clock = std::function<double()>;

  static constexpr int kTickMilliseconds = 16;

  explicit LowerThirdBarPreviewWidget(QWidget* parent = nullptr, Clock clock = {});

  const LowerThirdBarPreviewView& view() const { return view_; }
  // Repaints only when the record differs.
  void setView(const LowerThirdBarPreviewView& view);

  // The bar's height at the widget's bottom edge (the whole height when unset), and a fill behind the rest.
  void setBarHeight(std::optional<double> height);
  void setBackdrop(std::optional<QColor> colour);
  QRectF barRect() const;

  // True while the marquee timer runs.
  bool isAnimating() const { return timer_.isActive(); }

 protected:
  void paintEvent(class QPaintEvent* event) override;
  void resizeEvent(class QResizeEvent* event) override;
  void showEvent(class QShowEvent* event) override;
  void hideEvent(class QHideEvent* event) override;

 private:
  void refreshTimer();

  Clock clock_;
  LowerThirdBarPreviewView view_;
  LowerThirdBarPreviewPainter painter_;
  std::optional<double> barHeight_;
  std::optional<QColor> backdrop_;
  QTimer timer_;
};

}  // namespace vidlark::lowerthird
