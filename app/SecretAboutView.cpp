/*
 * Builds the content of the hidden About panel as one centred column: the application icon with a
 * soft shadow, the name, a faded version line, a divider, three thank-you blocks separated by
 * thinner dividers, and a faint footer. Secondary text is dimmed by lowering the alpha of each
 * label's own WindowText colour. Every label is plain text except each thanks line, which needs
 * two fonts on one line.
 */
#include "app/SecretAboutView.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QVBoxLayout>

#include "app/ApplicationIcon.h"
#include "app/ShellTexts.h"
#include "app/SystemFont.h"
#include "app/VidlarkApp.h"

namespace vidlark {
namespace {

// Secondary and tertiary text: the label colour, fainter.
void fade(QLabel* label, double opacity) {
  QPalette palette = label->palette();
  QColor colour = palette.color(QPalette::WindowText);
  // Opacity 0.6 gives an alpha of about 153 out of 255; 0.35 gives about 89.
  colour.setAlphaF(static_cast<float>(opacity));
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

// Plain text, so names and version strings are shown literally.
QLabel* centredLabel(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The line sits inside a holder whose margins inset it. divider(30, 0) shortens the line by 30 on
// each side; divider(0, 2) leaves it full width with 2 pixels above and below.
QWidget* divider(int horizontalPadding, int verticalPadding, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
  auto* line = new QFrame(holder);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  return holder;
}

QWidget* thanksBlock(const ShellTexts::Thanks& thanks, QWidget* parent) {
  auto* block = new QWidget(parent);
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  // One line: the lead-in in the body font, the name as a headline.
  auto* line = new QLabel(block);
  // Rich text is needed to mix the body font and a bold headline size on one line. Both pieces of
  // text are HTML-escaped, so a name containing < or & is still shown literally.
  line->setTextFormat(Qt::RichText);
  line->setAlignment(Qt::AlignCenter);
  line->setFont(systemFont(TextStyle::body));
  const QFont headline = systemFont(TextStyle::headline);
  // The span takes the headline font's point size. For a 13-point headline the style reads
  // font-size:13pt.
  line->setText(ShellTexts::withThanksTo().toHtmlEscaped() +
                QStringLiteral("<span style=\"font-weight:700; font-size:") + QString::number(headline.pointSizeF()) +
                QStringLiteral("pt\">") + thanks.name.toHtmlEscaped() + QStringLiteral("</span>"));
  layout->addWidget(line);
  auto* paragraph = centredLabel(thanks.paragraph, systemFont(TextStyle::caption), block);
  paragraph->setWordWrap(true);
  // 280 fits inside the view's 340-pixel width less its two 24-pixel margins (292), so the
  // paragraph wraps rather than widening the column.
  paragraph->setFixedWidth(280);
  fade(paragraph, 0.6);
  layout->addWidget(paragraph, 0, Qt::AlignHCenter);
  return block;
}

}  // namespace

SecretAboutView::SecretAboutView(QWidget* parent) : QWidget(parent) {
  // Matches the panel's 340-pixel width, so the view fills it exactly.
  setFixedWidth(kWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(14);
  layout->setAlignment(Qt::AlignHCenter);

  auto* image = new QLabel(this);
  // The object names "image" and "version" let these labels be found by name with findChild.
  image->setObjectName(QStringLiteral("image"));
  image->setFixedSize(96, 96);
  // The pixmap is requested at the label's fixed 96 × 96, so it is not scaled again.
  image->setPixmap(applicationIcon().pixmap(96, 96));
  auto* shadow = new QGraphicsDropShadowEffect(image);
  shadow->setBlurRadius(8);
  // A zero offset spreads the shadow evenly round the icon, as a glow; alpha 84 of 255 keeps it
  // light.
  shadow->setOffset(0, 0);
  shadow->setColor(QColor(0, 0, 0, 84));
  image->setGraphicsEffect(shadow);
  layout->addWidget(image, 0, Qt::AlignHCenter);

  layout->addWidget(centredLabel(ShellTexts::applicationName(), systemFont(17, true), this));
  auto* version = centredLabel(VidlarkApp::versionString(), systemFont(TextStyle::caption), this);
  version->setObjectName(QStringLiteral("version"));
  fade(version, 0.6);
  layout->addWidget(version);
  layout->addWidget(divider(30, 0, this));

  auto* thanks = new QWidget(this);
  auto* thanksLayout = new QVBoxLayout(thanks);
  thanksLayout->setContentsMargins(0, 0, 0, 0);
  thanksLayout->setSpacing(10);
  const ShellTexts::Thanks blocks[] = {ShellTexts::thanksEarlierCamera(), ShellTexts::thanksIdea(),
                                       ShellTexts::thanksTester()};
  // A divider goes only between blocks, so three blocks get two dividers.
  for (std::size_t i = 0; i < std::size(blocks); ++i) {
    if (i > 0) {
      thanksLayout->addWidget(divider(0, 2, thanks));
    }
    thanksLayout->addWidget(thanksBlock(blocks[i], thanks));
  }
  layout->addWidget(thanks);

  auto* footer = centredLabel(ShellTexts::secretFooter(), systemFont(TextStyle::caption2), this);
  // The footer is fainter than the version line (0.35 against 0.6), making it the least prominent
  // text.
  fade(footer, 0.35);
  layout->addWidget(footer);
}

}  // namespace vidlark
