/*
 * Builds the first-run sheet: a heading, three numbered step rows taken from ShellTexts, and a
 * default Got It button that calls the dismiss callback it was given. Each step number is painted
 * by a small badge widget as a filled circle in the palette's highlight colour. Every label is
 * plain text and word-wrapped, so the fixed sheet width decides the height.
 */
#include "app/OnboardingSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ShellTexts.h"
#include "app/SystemFont.h"

namespace vidlark {
namespace {

// The step's number, white on a circle of the accent colour, 24 across.
class NumberBadge : public QWidget {
 public:
  // The number is formatted in decimal and also used as the accessible name, so assistive tools
  // read "1", "2" or "3" in place of a blank circle.
  NumberBadge(qint64 number, QWidget* parent) : QWidget(parent), text_(QString::asprintf("%lld", number)) {
    setFixedSize(24, 24);
    setAccessibleName(text_);
  }

 protected:
  // The circle is filled with no pen so it has no outline; the pen is set to white only
  // afterwards, for the digits.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Highlight));
    painter.drawEllipse(rect());
    painter.setPen(Qt::white);
    painter.setFont(systemFont(TextStyle::headline));
    painter.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

// Plain text keeps the strings from being read as markup; word wrap lets long step texts break
// within the fixed width.
QLabel* plain(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

}  // namespace

OnboardingSheet::OnboardingSheet(std::function<void()> dismiss, QWidget* parent) : QWidget(parent) {
  // Only the width is fixed; the height follows the wrapped text.
  setFixedWidth(kWidth);
  // Here a sheet is a dialog window of its own; it is named by its heading rather than after the application.
  setWindowTitle(ShellTexts::onboardingHeading());
  // When the sheet has a parent, that window's title is set to the heading too.
  if (parent != nullptr) {
    parent->setWindowTitle(ShellTexts::onboardingHeading());
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(20);

  column->addWidget(plain(ShellTexts::onboardingHeading(), systemFont(17, true), this));

  auto* steps = new QVBoxLayout();
  steps->setSpacing(14);
  const ShellTexts::OnboardingStep table[] = {ShellTexts::onboardingStep1(), ShellTexts::onboardingStep2(),
                                              ShellTexts::onboardingStep3()};
  // Post-increment gives the rows 1, 2 and 3 in table order.
  qint64 number = 1;
  for (const ShellTexts::OnboardingStep& step : table) {
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    // Top alignment keeps the badge beside the step title when the text below wraps to several
    // lines.
    row->addWidget(new NumberBadge(number++, this), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout();
    words->setSpacing(2);
    words->addWidget(plain(step.title, systemFont(11, true), this));
    QLabel* text = plain(step.text, systemFont(TextStyle::caption), this);
    // PlaceholderText is the palette's secondary grey, so the step text follows appearance changes
    // without setting a colour.
    text->setForegroundRole(QPalette::PlaceholderText);
    words->addWidget(text);
    // Stretch 1 gives the text column all the row width left after the 24-pixel badge and 12-pixel
    // gap.
    row->addLayout(words, 1);
    steps->addLayout(row);
  }
  column->addLayout(steps);

  auto* buttons = new QHBoxLayout();
  // The stretch pushes the button to the right edge.
  buttons->addStretch(1);
  gotIt_ = new QPushButton(ShellTexts::gotIt(), this);
  // The default button: Return presses it.
  gotIt_->setDefault(true);
  gotIt_->setAutoDefault(true);
  buttons->addWidget(gotIt_);
  column->addLayout(buttons);
  // The sheet does not close or hide itself; whatever dismiss does is the button's only effect.
  connect(gotIt_, &QPushButton::clicked, this, [dismiss = std::move(dismiss)] { dismiss(); });
}

}  // namespace vidlark
