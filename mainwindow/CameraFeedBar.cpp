#include "mainwindow/CameraFeedBar.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "mainwindow/FilledButtonStyle.h"
#include "mainwindow/FormatElapsed.h"
#include "mainwindow/MainWindowTexts.h"
#include "pipeline/CameraEngine.h"
#include "pipeline/PerformanceMonitor.h"

namespace vidlark::mainwindow {
namespace {

QFont captionFont(bool monospaced) {
  QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  return font;
}

}  // namespace

CameraFeedBar::CameraFeedBar(CameraEngine& engine, PerformanceMonitor& monitor, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      monitor_(monitor),
      divider_(new QFrame(this)),
      button_(new QPushButton(this)),
      status_(new QLabel(this)),
      elapsed_(new QLabel(this)),
      readout_(new QLabel(this)),
      error_(new QLabel(this)) {
  setObjectName(QStringLiteral("cameraFeedBar"));
  setAttribute(Qt::WA_StyledBackground, true);

  divider_->setFrameShape(QFrame::HLine);
  divider_->setFrameShadow(QFrame::Sunken);
  elapsed_->setFont(captionFont(true));
  readout_->setFont(captionFont(true));
  error_->setFont(captionFont(false));
  error_->setStyleSheet(QStringLiteral("color: red;"));
  error_->setWordWrap(true);

  auto* row = new QHBoxLayout;
  row->addWidget(button_);
  row->addWidget(status_);
  row->addWidget(elapsed_);
  row->addStretch(1);
  row->addWidget(readout_);

  auto* column = new QVBoxLayout(this);
  column->setSpacing(4);
  column->setContentsMargins(12, 6, 12, 12);
  column->addWidget(divider_);
  column->addSpacing(6);
  column->addLayout(row);
  column->addWidget(error_);

  connect(button_, &QPushButton::clicked, this, &CameraFeedBar::toggleFeed);
  connect(&engine_, &CameraEngine::isRunningChanged, this, &CameraFeedBar::refresh);
  connect(&engine_, &CameraEngine::lastErrorChanged, this, &CameraFeedBar::refresh);
  connect(&engine_, &CameraEngine::broadcastElapsedSecondsChanged, this, &CameraFeedBar::refresh);
  connect(&monitor_, &PerformanceMonitor::fpsChanged, this, &CameraFeedBar::refresh);
  connect(&monitor_, &PerformanceMonitor::cpuPercentChanged, this, &CameraFeedBar::refresh);
  connect(&monitor_, &PerformanceMonitor::memoryMBChanged, this, &CameraFeedBar::refresh);
  refresh();
}

QString CameraFeedBar::readoutText(double fps, double cpuPercent, double memoryMB) {
  return QString::asprintf("%.0f fps \u00b7 %.0f%% CPU \u00b7 %.0f MB", fps, cpuPercent, memoryMB);
}

void CameraFeedBar::toggleFeed() {
  if (engine_.isRunning()) {
    engine_.stop();
  } else {
    engine_.start();
  }
}

void CameraFeedBar::refresh() {
  const bool running = engine_.isRunning();
  // The divider disappears into the green while running; keep its room so the bar does not jump.
  QSizePolicy keep = divider_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  divider_->setSizePolicy(keep);
  divider_->setVisible(!running);

  if (running) {
    button_->setText(MainWindowTexts::stopCameraFeed());
    WhiteFilledButtonStyle::apply(*button_);
    setStyleSheet(QStringLiteral("#cameraFeedBar { background-color: rgb(52, 199, 89); }"));
    status_->setText(MainWindowTexts::running());
    status_->setStyleSheet(QStringLiteral("color: white;"));
    elapsed_->setText(formatElapsed(engine_.broadcastElapsedSeconds()));
    elapsed_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 230);"));
    readout_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 217);"));
  } else {
    button_->setText(MainWindowTexts::startCameraFeed());
    GreenFilledButtonStyle::apply(*button_);
    setStyleSheet(QString());
    status_->setText(MainWindowTexts::stopped());
    status_->setStyleSheet(QStringLiteral("color: palette(mid);"));
    readout_->setStyleSheet(QStringLiteral("color: palette(mid);"));
  }
  elapsed_->setVisible(running);
  readout_->setText(readoutText(monitor_.fps(), monitor_.cpuPercent(), monitor_.memoryMB()));

  const std::optional<QString>& lastError = engine_.lastError();
  error_->setText(lastError.value_or(QString()));
  error_->setVisible(lastError.has_value());
}

}  // namespace vidlark::mainwindow
