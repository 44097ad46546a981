/*
 * Hosts the bar preview as a widget. Every call that can change whether the bar moves runs
 * refreshTimer: setView, setBarHeight, resize, show and hide. refreshTimer keeps a 16 ms timer
 * running only while the widget is visible and the record animates at the bar's current size. Each
 * tick only asks for a repaint. paintEvent fills the optional backdrop, then hands the bar
 * rectangle and the clock's time to the painter, so the marquee's phase follows the clock rather
 * than the number of ticks.
 */
#include "lowerthird/LowerThirdBarPreviewWidget.h"

#include <QPainter>

#include <algorithm>

namespace vidlark::lowerthird {

LowerThirdBarPreviewWidget::LowerThirdBarPreviewWidget(QWidget* parent, Clock clock)
    : QWidget(parent), clock_(clock ? std::move(clock) : Clock(&LowerThirdBarPreviewPainter::referenceTimeNow)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kTickMilliseconds);
  connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void LowerThirdBarPreviewWidget::setView(const LowerThirdBarPreviewView& view) {
  if (view == view_) {
    return;
  }
  view_ = view;
  refreshTimer();
  update();
}

void LowerThirdBarPreviewWidget::setBarHeight(std::optional<double> height) {
  barHeight_ = height;
  refreshTimer();
  update();
}

void LowerThirdBarPreviewWidget::setBackdrop(std::optional<QColor> colour) {
  backdrop_ = colour;
  update();
}

QRectF LowerThirdBarPreviewWidget::barRect() const {
  // A set height is clamped into the widget, and the bar sits on its bottom edge: a 46.5-high bar
  // in a 130-high widget spans y 83.5 to 130, and a negative height gives an empty bar.
  const double h = barHeight_ ? std::clamp(*barHeight_, 0.0, double(height())) : double(height());
  return QRectF(0, height() - h, width(), h);
}

void LowerThirdBarPreviewWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (backdrop_) {
    painter.fillRect(rect(), *backdrop_);
  }
  painter_.paint(painter, barRect(), view_, clock_());
}

void LowerThirdBarPreviewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refreshTimer();
}

void LowerThirdBarPreviewWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshTimer();
}

void LowerThirdBarPreviewWidget::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  refreshTimer();
}

void LowerThirdBarPreviewWidget::refreshTimer() {
  const bool animate = isVisible() && view_.isAnimating(barRect().size());
  if (animate && !timer_.isActive()) {
    timer_.start();
  } else if (!animate && timer_.isActive()) {
    timer_.stop();
  }
}

}  // namespace vidlark::lowerthird
