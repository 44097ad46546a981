/*
 * Builds the camera feed bar: a start/stop button, status, elapsed time and a performance readout
 * in one row, with the engine's error and the camera device's problem below it. Every engine and
 * monitor change signal runs refresh, which rewrites the whole row from current state, and the
 * extension's two signals run refreshCameraDevice. The background is painted by hand so it can
 * fade between the window colour and green, and refresh starts that fade only when the shown
 * running state flips.
 */
#include "mainwindow/CameraFeedBar.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "camera/CameraEngine.h"
#include "camera/PerformanceMonitor.h"
#include "mainwindow/ExtensionActivation.h"
#include "mainwindow/FilledButtonStyle.h"
#include "mainwindow/FormatElapsed.h"
#include "mainwindow/MainWindowTexts.h"

namespace vidlark::mainwindow {
namespace {

const QColor kRunningGreen(52, 199, 89);

// The caption is 0.85 of the base font size. The monospaced variant serves the elapsed time and
// the readout, whose digits keep a fixed width.
QFont captionFont(bool monospaced) {
  QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  return font;
}

// Slow in, slow out: the standard ease-in-out timing curve.
QEasingCurve easeInOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
  return curve;
}

QLabel* plainLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  // Device names and GStreamer's messages end up here: never read as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

CameraFeedBar::CameraFeedBar(CameraEngine& engine, PerformanceMonitor& monitor, ExtensionActivation* extension,
                             QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      monitor_(monitor),
      extension_(extension),
      transition_(new QVariantAnimation(this)),
      divider_(new QFrame(this)),
      button_(new QPushButton(this)),
      status_(plainLabel(this)),
      elapsed_(plainLabel(this)),
      readout_(plainLabel(this)),
      error_(plainLabel(this)),
      deviceError_(plainLabel(this)),
      retry_(new QPushButton(MainWindowTexts::tryAgain(), this)) {
  setObjectName(QStringLiteral("cameraFeedBar"));

  divider_->setFrameShape(QFrame::HLine);
  divider_->setFrameShadow(QFrame::Sunken);
  elapsed_->setFont(captionFont(true));
  readout_->setFont(captionFont(true));
  for (QLabel* label : {error_, deviceError_}) {
    label->setFont(captionFont(false));
    label->setStyleSheet(QStringLiteral("color: red;"));
    label->setWordWrap(true);
  }
  retry_->setFont(captionFont(false));

  transition_->setDuration(kTransitionMilliseconds);
  transition_->setEasingCurve(easeInOut());
  // Each animation step stores the interpolated colour and repaints. paintEvent only fills with
  // background_, so this is what makes the fade visible.
  connect(transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    background_ = value.value<QColor>();
    update();
  });

  auto* row = new QHBoxLayout;
  row->addWidget(button_);
  row->addWidget(status_);
  row->addWidget(elapsed_);
  row->addStretch(1);
  row->addWidget(readout_);

  auto* deviceRow = new QHBoxLayout;
  deviceRow->addWidget(deviceError_, 1);
  deviceRow->addWidget(retry_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout(this);
  column->setSpacing(4);
  column->setContentsMargins(12, 6, 12, 12);
  column->addWidget(divider_);
  column->addSpacing(6);
  column->addLayout(row);
  column->addWidget(error_);
  column->addLayout(deviceRow);

  connect(button_, &QPushButton::clicked, this, &CameraFeedBar::toggleFeed);
  connect(&engine_, &CameraEngine::isRunningChanged, this, &CameraFeedBar::refresh);
  connect(&engine_, &CameraEngine::lastErrorChanged, this, &CameraFeedBar::refresh);
  connect(&engine_, &CameraEngine::broadcastElapsedSecondsChanged, this, &CameraFeedBar::refresh);
  connect(&monitor_, &PerformanceMonitor::fpsChanged, this, &CameraFeedBar::refresh);
  connect(&monitor_, &PerformanceMonitor::cpuPercentChanged, this, &CameraFeedBar::refresh);
  connect(&monitor_, &PerformanceMonitor::memoryMBChanged, this, &CameraFeedBar::refresh);
  // Without an extension, retry is never connected and refreshCameraDevice finds neither a reason
  // nor a problem, so both device widgets stay hidden.
  if (extension_ != nullptr) {
    connect(extension_, &ExtensionActivation::failureReasonChanged, this, &CameraFeedBar::refreshCameraDevice);
    connect(extension_, &ExtensionActivation::cameraDeviceProblemChanged, this, &CameraFeedBar::refreshCameraDevice);
    connect(retry_, &QPushButton::clicked, this, [this] { extension_->activate(); });
  }
  // Both run once so the bar shows current state before any signal arrives; the first refresh sets
  // the background without a fade.
  refresh();
  refreshCameraDevice();
}

QString CameraFeedBar::readoutText(double fps, double cpuPercent, double memoryMB) {
  // %.0f rounds each value to a whole number, e.g. 29.97 fps, 12.4% CPU and 310.6 MB read "30 fps
  // · 12% CPU · 311 MB".
  return QString::asprintf("%.0f fps \u00b7 %.0f%% CPU \u00b7 %.0f MB", fps, cpuPercent, memoryMB);
}

void CameraFeedBar::toggleFeed() {
  if (engine_.isRunning()) {
    engine_.stop();
  } else {
    engine_.start();
  }
}

QColor CameraFeedBar::targetBackground() const {
  // Stopped: the bar material, the window's own background.
  return engine_.isRunning() ? kRunningGreen : palette().color(QPalette::Window);
}

void CameraFeedBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Fills the whole rect with the current, possibly mid-fade, colour; the child widgets draw on
  // top.
  painter.fillRect(rect(), background_);
}

void CameraFeedBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new appearance while no fade runs: take its material at once.
  if (event->type() == QEvent::PaletteChange && transition_->state() != QAbstractAnimation::Running) {
    background_ = targetBackground();
    update();
  }
}

void CameraFeedBar::refresh() {
  const bool running = engine_.isRunning();
  // shownRunning_ is empty until the first refresh. After that, a fade starts only when the
  // running state differs from what is shown, so elapsed-time and readout updates leave the colour
  // alone.
  if (!shownRunning_) {
    background_ = targetBackground();  // the first look is not animated
  } else if (*shownRunning_ != running) {
    // Restarting from background_ lets a reversal mid-fade continue from the colour on screen
    // instead of jumping.
    transition_->stop();
    transition_->setStartValue(background_);
    transition_->setEndValue(targetBackground());
    transition_->start();
  }
  shownRunning_ = running;

  // The divider disappears into the green while running; keep its room so the bar does not jump.
  QSizePolicy keep = divider_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  divider_->setSizePolicy(keep);
  divider_->setVisible(!running);

  if (running) {
    button_->setText(MainWindowTexts::stopCameraFeed());
    WhiteFilledButtonStyle::apply(*button_);
    status_->setText(MainWindowTexts::running());
    status_->setStyleSheet(QStringLiteral("color: white;"));
    // The elapsed text is rewritten only while running; when stopped, the label is hidden and
    // keeps its last value.
    elapsed_->setText(formatElapsed(engine_.broadcastElapsedSeconds()));
    elapsed_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 230);"));
    readout_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 217);"));
  } else {
    button_->setText(MainWindowTexts::startCameraFeed());
    GreenFilledButtonStyle::apply(*button_);
    status_->setText(MainWindowTexts::stopped());
    status_->setStyleSheet(QStringLiteral("color: palette(mid);"));
    readout_->setStyleSheet(QStringLiteral("color: palette(mid);"));
  }
  elapsed_->setVisible(running);
  // The readout is rewritten in both states; only its colour differs.
  readout_->setText(readoutText(monitor_.fps(), monitor_.cpuPercent(), monitor_.memoryMB()));

  const std::optional<QString>& lastError = engine_.lastError();
  // An absent error clears the text and hides the label, so an old message does not linger.
  error_->setText(lastError.value_or(QString()));
  error_->setVisible(lastError.has_value());
}

void CameraFeedBar::refreshCameraDevice() {
  // The set-up failure takes precedence: the device problem is looked up only when there is no
  // failure reason.
  const std::optional<QString> reason = extension_ != nullptr ? extension_->failureReason() : std::nullopt;
  // A device that is set up but takes no frames: the set-up would change nothing, so there is no retry; the
  // extension's sentence says what to do.
  const std::optional<QString> problem =
      extension_ != nullptr && !reason ? extension_->cameraDeviceProblem() : std::nullopt;
  // A reason is wrapped in the not-set-up sentence, and a problem is shown as its own text; with
  // neither, the label is emptied and hidden.
  deviceError_->setText(reason ? MainWindowTexts::cameraDeviceNotSetUp(*reason) : problem.value_or(QString()));
  deviceError_->setVisible(reason.has_value() || problem.has_value());
  retry_->setVisible(reason.has_value());
}

}  // namespace vidlark::mainwindow
