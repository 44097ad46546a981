/*
 * Builds a popup frame with a title, a URL field, a red error label and Cancel and Add buttons.
 * The field's text and LibrarySidebarState's urlText stay in step in both directions. The
 * controller's lastError drives the error label. startDownload hands urlText to the controller,
 * and only a successful result turns the state's showURLEntry off. presentAt sizes and places the
 * frame under its anchor, or above it when there is no room below. Any hide, including a click
 * outside, also turns showURLEntry off.
 */
#include "library/AddImageFromURLPopover.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "library/IsBlank.h"
#include "library/LibraryMessages.h"
#include "library/LibrarySidebarState.h"
#include "library/OverlayLibraryController.h"
#include "library/SidebarStyle.h"

namespace vidlark::library {

namespace style = sidebar_style;

AddImageFromURLPopover::AddImageFromURLPopover(OverlayLibraryController& controller, LibrarySidebarState& state,
                                               QWidget* parent)
    : QFrame(parent, Qt::Popup),
      controller_(controller),
      state_(state),
      field_(new QLineEdit(this)),
      error_(new QLabel(this)),
      cancel_(new QPushButton(messages::cancel(), this)),
      add_(new QPushButton(messages::add(), this)) {
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(10);

  auto* title = new QLabel(messages::addImageFromURL(), this);
  title->setFont(style::headline(font()));
  layout->addWidget(title);

  field_->setPlaceholderText(messages::imageURLPlaceholder());
  field_->setFixedWidth(320);
  layout->addWidget(field_);

  error_->setTextFormat(Qt::PlainText);
  error_->setWordWrap(true);
  error_->setFixedWidth(320);
  error_->setFont(style::caption(font()));
  QPalette errorPalette = error_->palette();
  errorPalette.setColor(QPalette::WindowText, style::systemRed());
  error_->setPalette(errorPalette);
  layout->addWidget(error_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(add_);
  layout->addLayout(buttons);
  add_->setDefault(true);
  // Cancel never becomes the button that a focused Return triggers.
  cancel_->setAutoDefault(false);

  // textEdited fires only for the user's typing, not for setText, so showText writing the state
  // back into the field does not loop.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setUrlText(text); });
  // Return in the field and a click on Add take the same path.
  connect(field_, &QLineEdit::returnPressed, this, &AddImageFromURLPopover::startDownload);
  connect(add_, &QPushButton::clicked, this, &AddImageFromURLPopover::startDownload);
  connect(cancel_, &QPushButton::clicked, this, [this] { state_.setShowURLEntry(false); });
  // Any change of urlText, including one made elsewhere, refreshes the field and Add's enabled
  // state.
  connect(&state_, &LibrarySidebarState::urlTextChanged, this, &AddImageFromURLPopover::showText);
  connect(&controller_, &OverlayLibraryController::lastErrorChanged, this, &AddImageFromURLPopover::showError);
  // The signals only report later changes, so the current text and error are shown once here.
  showText();
  showError();
}

void AddImageFromURLPopover::showText() {
  // Setting equal text would still move the cursor to the end while the user types, so it is
  // written only when it differs.
  if (field_->text() != state_.urlText()) {
    field_->setText(state_.urlText());
  }
  // For example "  \t" counts as blank and disables Add, while "a" enables it.
  add_->setEnabled(!isBlank(state_.urlText()));
}

void AddImageFromURLPopover::showError() {
  const auto& error = controller_.lastError();
  // With no error the label gets an empty text and is hidden.
  error_->setText(error.value_or(QString()));
  error_->setVisible(error.has_value());
  // The frame shrinks or grows to fit the wrapped message.
  adjustSize();
}

void AddImageFromURLPopover::startDownload() {
  // The callback can run after the state is destroyed; the QPointer becomes null then, and the
  // callback captures only it, not this popover.
  QPointer<LibrarySidebarState> stateAlive(&state_);
  controller_.addImage(state_.urlText(), [stateAlive](std::optional<QString> error) {
    // Only a success closes the popover; a failure shows the library's message under the field.
    if (!error && stateAlive) {
      stateAlive->setShowURLEntry(false);
    }
  });
}

void AddImageFromURLPopover::presentAt(QWidget* anchor) {
  // The size is settled first so the height used for flipping is current.
  adjustSize();
  field_->setFocus();
  const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
  // The frame starts 4 pixels below the anchor's bottom edge, in global coordinates.
  QPoint position(anchorRect.left(), anchorRect.bottom() + 4);
  const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  // Example: anchor from y 960 to 1000, frame height 150, screen bottom 1079: 1004 + 150 exceeds
  // 1079, so y becomes 960 − 4 − 150 = 806.
  if (available.isValid() && position.y() + height() > available.bottom()) {
    position.setY(anchorRect.top() - 4 - height());
  }
  if (available.isValid()) {
    // Keeps the right edge on screen; std::max stops the upper bound dropping below the lower when
    // the frame is wider than the screen. Example: left 0, right 1919, width 360, x 1800 gives
    // 1559.
    position.setX(std::clamp(position.x(), available.left(), std::max(available.left(), available.right() - width())));
  }
  move(position);
  show();
  // Focus is asked for again now that the window is visible.
  field_->setFocus();
}

void AddImageFromURLPopover::hideEvent(QHideEvent* event) {
  // A click outside or Escape closes the popup by itself; the state follows.
  state_.setShowURLEntry(false);
  QFrame::hideEvent(event);
}

}  // namespace vidlark::library
