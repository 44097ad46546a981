/*
 * Builds the Floating Image group's row of controls and keeps it in step with the stored settings,
 * the overlay controller and the library selection. User actions write to the settings or the
 * controller; every change notification calls refresh, which rereads all of the model and resets
 * every label, button and the slider. The syncing_ flag keeps refresh's own slider move from being
 * written back as a user change. The border colour popover is made on demand, tracked through a
 * QPointer, and its open state is mirrored in the view state.
 */
#include "mainwindow/FloatingImageControls.h"
#include "mainwindow/ClosingPopover.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "library/OverlayLibraryController.h"
#include "lowerthird/ColorSwatch.h"
#include "mainwindow/ContentViewSettings.h"
#include "mainwindow/ContentViewState.h"
#include "mainwindow/LargestFittingWidthFraction.h"
#include "mainwindow/LibrarySelection.h"
#include "mainwindow/MainWindowTexts.h"
#include "mainwindow/ToolbarButton.h"
#include "overlay/OverlayController.h"

namespace vidlark::mainwindow {
namespace {

// The slider runs in whole steps from 0 to 1000, which gives a fine resolution over the width
// fraction range.
constexpr int kSliderSteps = 1000;

// Captions are drawn at 85% of the default font's point size.
QFont captionFont() {
  QFont font;
  font.setPointSizeF(font.pointSizeF() * 0.85);
  return font;
}

// The border colour button's face: the colour wheel in a 22 x 22 frame.
class ColorWheelButton final : public QAbstractButton {
 public:
  explicit ColorWheelButton(QWidget* parent) : QAbstractButton(parent) { setFixedSize(22, 22); }
  QSize sizeHint() const override { return QSize(22, 22); }

 protected:
  // A disabled wheel is drawn at 35% opacity, since the painting is done here rather than by the
  // style.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (!isEnabled()) {
      painter.setOpacity(0.35);
    }
    lowerthird::paintColorWheel(painter, QRectF(rect()), palette().color(QPalette::WindowText));
  }
};

}  // namespace

FloatingImageControls::FloatingImageControls(ContentViewSettings& settings, ContentViewState& state,
                                             OverlayController& overlay,
                                             const library::OverlayLibraryController& library, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      state_(state),
      overlay_(overlay),
      library_(library),
      error_(new QLabel(this)),
      notice_(new QLabel(MainWindowTexts::floatingImageVideoNotice(), this)),
      slider_(new QSlider(Qt::Horizontal, this)),
      percent_(new QLabel(this)),
      blowUp_(new ToolbarButton({}, this)),
      borderColor_(new ColorWheelButton(this)),
      border_(new ToolbarButton({}, this)),
      show_(new ToolbarButton({}, this)),
      fancy_(new ToolbarButton(symbolGlyph(QStringLiteral("sparkles")), this)) {
  // The error may hold a path: shown as plain text.
  error_->setTextFormat(Qt::PlainText);
  error_->setWordWrap(true);
  error_->setFont(captionFont());
  error_->setStyleSheet(QStringLiteral("color: red;"));
  notice_->setTextFormat(Qt::PlainText);
  notice_->setWordWrap(true);
  notice_->setFont(captionFont());
  notice_->setForegroundRole(QPalette::PlaceholderText);

  // Every position maps linearly onto the 0.15 to 0.6 width fraction range through sliderFraction.
  slider_->setRange(0, kSliderSteps);
  percent_->setFixedWidth(40);
  percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  percent_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  borderColor_->setToolTip(MainWindowTexts::quickBorderColor());

  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(MainWindowTexts::size(), this));
  row->addWidget(slider_, 1);
  row->addWidget(percent_);
  row->addWidget(blowUp_);
  row->addWidget(borderColor_);
  row->addWidget(border_);
  row->addWidget(toolbarDivider(this));
  row->addWidget(show_);
  row->addWidget(fancy_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(error_);
  column->addWidget(notice_);
  column->addLayout(row);

  ContentViewSettings& s = settings_;
  // Without the syncing_ check, refresh setting the slider would write the value straight back to
  // the controller.
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    if (!syncing_) {
      // Every movement is stored; the store coalesces the disk writes.
      overlay_.setWidthFraction(sliderFraction(value));
    }
  });
  connect(blowUp_, &QAbstractButton::clicked, this, &FloatingImageControls::toggleBlowUp);
  connect(borderColor_, &QAbstractButton::clicked, this, &FloatingImageControls::openBorderColorPopover);
  // These toggles only write the settings; the settings' notifiers then call refresh, which
  // updates the buttons.
  connect(border_, &QAbstractButton::clicked, this, [&s] { s.borderEnabled = !s.borderEnabled; });
  connect(show_, &QAbstractButton::clicked, this, [&s] { s.overlayImageEnabled = !s.overlayImageEnabled; });
  connect(fancy_, &QAbstractButton::clicked, this, [&s] { s.fancyModeEnabled = !s.fancyModeEnabled; });

  for (const settings::BoundSettingNotifier* notifier :
       {&s.overlayImageEnabled.notifier(), &s.borderEnabled.notifier(), &s.fancyModeEnabled.notifier()}) {
    connect(notifier, &settings::BoundSettingNotifier::changed, this, &FloatingImageControls::refresh);
  }
  connect(&overlay, &OverlayController::overlayImageChanged, this, &FloatingImageControls::refresh);
  connect(&overlay, &OverlayController::widthFractionChanged, this, &FloatingImageControls::refresh);
  connect(&overlay, &OverlayController::isFullScreenChanged, this, &FloatingImageControls::refresh);
  connect(&overlay, &OverlayController::lastErrorChanged, this, &FloatingImageControls::refresh);
  connect(&library, &library::OverlayLibraryController::selectedIDChanged, this, &FloatingImageControls::refresh);
  connect(&library, &library::OverlayLibraryController::itemsChanged, this, &FloatingImageControls::refresh);
  // The initial refresh makes every control show the model's state before any notification has
  // arrived.
  refresh();
}

// popover_ is a QPointer, so it reads null once the popover has already been destroyed elsewhere,
// and only a live popover is deleted.
FloatingImageControls::~FloatingImageControls() {
  if (popover_) {
    delete popover_;
  }
}

QString FloatingImageControls::percentText(double fraction) {
  // Cut, not rounded: 0.29 x 100 is just below 29 in double precision and reads 28%.
  return QString::number(static_cast<long long>(std::trunc(fraction * 100))) + QLatin1Char('%');
}

// Value 0 gives 0.15, 1000 gives 0.6 and 500 gives 0.375.
double FloatingImageControls::sliderFraction(int value) const {
  return kMinimumWidthFraction + (kMaximumWidthFraction - kMinimumWidthFraction) * value / kSliderSteps;
}

// The inverse of sliderFraction, clamped to the slider's range: 0.7 gives a position of about
// 1222, which is clamped to 1000, and 0.375 gives 500.
int FloatingImageControls::sliderValue(double fraction) const {
  const double position =
      (fraction - kMinimumWidthFraction) / (kMaximumWidthFraction - kMinimumWidthFraction) * kSliderSteps;
  return static_cast<int>(std::lround(std::clamp(position, 0.0, double(kSliderSteps))));
}

void FloatingImageControls::toggleBlowUp() {
  OverlayController& overlay = overlay_;
  const ContentViewSettings& s = settings_;
  // The current width fraction is passed so the controller has the width to return to when the
  // image is restored.
  overlay.toggleFullScreen(largestFittingWidthFraction(QSizeF(overlay.overlayImage().size()), s.lowerThirdEnabled,
                                                       s.lowerThirdGoogleMeetSafeAreaEnabled, overlay.widthFraction()));
}

void FloatingImageControls::openBorderColorPopover() {
  // The state flag is set even when the popover is already open, and a second call returns before
  // building another one.
  state_.showQuickBorderColor = true;
  if (popover_) {
    return;
  }
  // The popover is handed closeBorderColorPopover to call when it closes, which clears both the
  // state flag and popover_.
  auto* popover = new ClosingPopover(this, [this] { closeBorderColorPopover(); });
  auto* layout = new QHBoxLayout(popover);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lowerthird::makeSwatchStrip(
      [this, popover](const QString& hex) {
        settings_.borderColorHex = hex;
        popover->hide();
      },
      popover));
  popover_ = popover;
  popover->adjustSize();
  // Centres the popover under the button, 4 points below its bottom edge, in global coordinates.
  popover->move(
      borderColor_->mapToGlobal(QPoint(borderColor_->width() / 2 - popover->width() / 2, borderColor_->height() + 4)));
  popover->show();
}

void FloatingImageControls::closeBorderColorPopover() {
  state_.showQuickBorderColor = false;
  popover_ = nullptr;
}

void FloatingImageControls::refresh() {
  const ContentViewSettings& s = settings_;
  const OverlayController& overlay = overlay_;
  const bool enabled = s.overlayImageEnabled;
  const bool fullScreen = overlay.isFullScreen();

  error_->setVisible(overlay.lastError().has_value());
  error_->setText(overlay.lastError().value_or(QString()));
  notice_->setVisible(isVideoSelected(library_));

  // The flag is raised only around setValue, so that the value change it causes is not taken for
  // the user's.
  syncing_ = true;
  slider_->setValue(sliderValue(overlay.widthFraction()));
  syncing_ = false;
  // The slider is locked while the image is blown up or hidden, though it still shows the current
  // width.
  slider_->setEnabled(!fullScreen && enabled);
  percent_->setText(percentText(overlay.widthFraction()));

  blowUp_->setOn(fullScreen);
  blowUp_->setGlyph(symbolGlyph(fullScreen ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                           : QStringLiteral("arrow.up.left.and.arrow.down.right")));
  blowUp_->setToolTip(fullScreen ? MainWindowTexts::restoreSize() : MainWindowTexts::blowUp());
  // Blowing up needs an image to measure, so the button stays off until the controller has one.
  blowUp_->setEnabled(!overlay.overlayImage().isNull() && enabled);

  borderColor_->setEnabled(enabled);

  const bool border = s.borderEnabled;
  border_->setOn(border);
  border_->setGlyph(symbolGlyph(border ? QStringLiteral("checkmark.rectangle") : QStringLiteral("rectangle")));
  border_->setToolTip(border ? MainWindowTexts::turnOffBorder() : MainWindowTexts::turnOnBorder());
  border_->setEnabled(enabled);

  // The show button alone stays enabled while the image is hidden, so the image can be turned back
  // on.
  show_->setOn(enabled);
  show_->setGlyph(symbolGlyph(enabled ? QStringLiteral("eye.fill") : QStringLiteral("eye.slash.fill")));
  show_->setToolTip(enabled ? MainWindowTexts::hideFloatingImage() : MainWindowTexts::showFloatingImage());

  const bool fancy = s.fancyModeEnabled;
  fancy_->setOn(fancy);
  fancy_->setToolTip(fancy ? MainWindowTexts::turnOffFancyMode() : MainWindowTexts::turnOnFancyMode());
  fancy_->setEnabled(enabled);
}

}  // namespace vidlark::mainwindow
