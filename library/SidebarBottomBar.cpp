/*
 * Holds the sidebar's bottom bar and its small spinner. The bar has a button that opens URL entry
 * and a button that asks for a new folder. It follows the controller's downloading state: while a
 * download runs, the URL button is disabled and its icon is replaced by a spinner centred on it.
 * The spinner animates only while shown, on a timer that its show and hide events start and stop.
 */
#include "library/SidebarBottomBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimerEvent>
#include <QToolButton>

#include "library/LibraryMessages.h"
#include "library/LibrarySidebarState.h"
#include "library/OverlayLibraryController.h"
#include "library/SidebarStyle.h"
#include "platform/desktop/Symbols.h"

namespace vidlark::library {

namespace style = sidebar_style;

SmallProgressIndicator::SmallProgressIndicator(QWidget* parent) : QWidget(parent) {
  setFixedSize(16, 16);
  // The spinner is a child of the URL button; letting mouse events pass through keeps clicks and
  // hover on the button.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SmallProgressIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Eight spokes, the leading one darkest.
  const QPointF centre = QRectF(rect()).center();
  for (int i = 0; i < 8; ++i) {
    painter.save();
    painter.translate(centre);
    // Each tick advances step_, turning the whole ring by 45 degrees, so the darkest spoke appears
    // to rotate.
    painter.rotate((i + step_) * 45.0);
    QColor colour = palette().color(QPalette::WindowText);
    // Spoke 0 is drawn at alpha 0.15 and spoke 7 at 1.0, in even steps of about 0.12.
    colour.setAlphaF(0.15f + 0.85f * static_cast<float>(i) / 7.0f);
    painter.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, -3.2), QPointF(0, -6.5));
    painter.restore();
  }
}

void SmallProgressIndicator::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timer_) {
    // step_ stays within 0 to 7.
    step_ = (step_ + 1) % 8;
    update();
  }
}

void SmallProgressIndicator::showEvent(QShowEvent*) {
  if (timer_ == 0) {
    // timer_ of zero means no timer is running; the check keeps repeated show events from starting
    // a second one.
    timer_ = startTimer(90);
  }
}

void SmallProgressIndicator::hideEvent(QHideEvent*) {
  if (timer_ != 0) {
    // Stopping on hide keeps a hidden spinner from repainting every 90 ms.
    killTimer(timer_);
    timer_ = 0;
  }
}

namespace {

QToolButton* barButton(const QString& symbol, const QString& help, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(desktop::symbolIcon(symbol, parent->palette().color(QPalette::WindowText)));
  button->setIconSize(QSize(16, 16));
  button->setAutoRaise(true);
  button->setToolTip(help);
  // The same text serves as the tooltip and the accessible name, so screen readers announce what
  // hovering shows.
  button->setAccessibleName(help);
  return button;
}

}  // namespace

SidebarBottomBar::SidebarBottomBar(OverlayLibraryController& controller, LibrarySidebarState& state, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      state_(state),
      urlButton_(barButton(QStringLiteral("link"), messages::addImageFromURL(), this)),
      spinner_(new SmallProgressIndicator(urlButton_)),
      newFolderButton_(barButton(QStringLiteral("folder.badge.plus"), messages::newFolderHelp(), this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);
  layout->addWidget(urlButton_);
  layout->addWidget(newFolderButton_);
  layout->addStretch(1);

  connect(urlButton_, &QToolButton::clicked, this, [this] {
    // The URL text is emptied before the entry is shown, so it never opens with an earlier URL.
    state_.setUrlText(QString());
    state_.setShowURLEntry(true);
  });
  connect(newFolderButton_, &QToolButton::clicked, this, &SidebarBottomBar::newFolderRequested);
  connect(&controller_, &OverlayLibraryController::isDownloadingChanged, this, &SidebarBottomBar::showDownloading);
  showDownloading();
}

void SidebarBottomBar::showDownloading() {
  const bool downloading = controller_.isDownloading();
  urlButton_->setEnabled(!downloading);
  // The spinner takes the symbol's place.
  urlButton_->setIcon(downloading ? QIcon()
                                  : desktop::symbolIcon(QStringLiteral("link"), palette().color(QPalette::WindowText)));
  // The position is recomputed on every call from the button's current size; for example, a 28×28
  // button places the spinner at (6, 6).
  spinner_->move((urlButton_->width() - spinner_->width()) / 2, (urlButton_->height() - spinner_->height()) / 2);
  spinner_->setVisible(downloading);
}

void SidebarBottomBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), style::barMaterial(palette()));
  // The top edge gets a one-pixel line in the quaternary colour over the bar fill.
  painter.setPen(style::quaternary(palette()));
  painter.drawLine(rect().topLeft(), rect().topRight());
}

}  // namespace vidlark::library
