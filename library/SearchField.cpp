/*
 * Draws the library search row and keeps it in step with the shared search text in
 * LibrarySidebarState. Typing, the clear button and Escape all write to the state only. The
 * state's change signal then drives showState, which updates the field and the clear button's
 * visibility, so the state stays the single source of the text.
 */
#include "library/SearchField.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

#include "library/LibraryMessages.h"
#include "library/LibrarySidebarState.h"
#include "library/SidebarStyle.h"
#include "platform/desktop/Symbols.h"

namespace vidlark::library {

namespace style = sidebar_style;

namespace {
constexpr int kOuterPadding = 8;
}

SearchField::SearchField(LibrarySidebarState& state, QWidget* parent)
    : QWidget(parent), state_(state), field_(new QLineEdit(this)), clear_(new QToolButton(this)) {
  auto* layout = new QHBoxLayout(this);
  // The side margins are 8 pixels wider than the painted background's inset, so the icon and text
  // sit inside the rounded rectangle.
  layout->setContentsMargins(kOuterPadding + 8, 5, kOuterPadding + 8, 5);
  layout->setSpacing(6);

  auto* glass = new QLabel(this);
  const qreal ratio = devicePixelRatioF();
  QPixmap icon = QPixmap::fromImage(desktop::symbolImage(
      QStringLiteral("magnifyingglass"), (QSizeF(14, 14) * ratio).toSize(), style::secondary(palette())));
  // The symbol is drawn at device pixels and then marked with the ratio, so it shows at 14×14
  // logical pixels without blurring on high-density screens.
  icon.setDevicePixelRatio(ratio);
  glass->setPixmap(icon);
  layout->addWidget(glass);

  field_->setPlaceholderText(messages::searchPlaceholder());
  field_->setFrame(false);
  field_->setClearButtonEnabled(false);
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette fieldPalette = field_->palette();
  // A transparent base lets the rounded fill from paintEvent show through the frameless field.
  fieldPalette.setColor(QPalette::Base, Qt::transparent);
  field_->setPalette(fieldPalette);
  layout->addWidget(field_, 1);

  clear_->setIcon(desktop::symbolIcon(QStringLiteral("xmark.circle.fill"), style::secondary(palette())));
  clear_->setIconSize(QSize(14, 14));
  clear_->setAutoRaise(true);
  clear_->setCursor(Qt::ArrowCursor);
  clear_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
  layout->addWidget(clear_);

  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setLibrarySearchText(text); });
  // Clearing goes through the state, and the change signal then empties the field and hides the
  // button.
  connect(clear_, &QToolButton::clicked, this, [this] { state_.setLibrarySearchText(QString()); });
  field_->installEventFilter(this);
  connect(&state_, &LibrarySidebarState::librarySearchTextChanged, this, &SearchField::showState);
  showState();
}

bool SearchField::eventFilter(QObject* watched, QEvent* event) {
  // Escape in the field clears it, as the clear button does; in an empty field it goes on to the window.
  if (watched == field_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !state_.librarySearchText().isEmpty()) {
    state_.setLibrarySearchText(QString());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void SearchField::showState() {
  // Writing only on a difference avoids setText during typing, which would move the cursor to the
  // end and clear the field's undo history.
  if (field_->text() != state_.librarySearchText()) {
    field_->setText(state_.librarySearchText());
  }
  // As typed, not trimmed: a single space shows the button.
  clear_->setVisible(!state_.librarySearchText().isEmpty());
}

void SearchField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The quaternary fill at half opacity.
  painter.setBrush(style::withAlpha(style::quaternaryFill(palette()), 0.5 * style::quaternaryFill(palette()).alphaF()));
  // The rectangle is inset 8 pixels on each side and runs the full height, with 7-pixel corners.
  painter.drawRoundedRect(QRectF(rect()).adjusted(kOuterPadding, 0, -kOuterPadding, 0), 7, 7);
}

}  // namespace vidlark::library
