#include "app/HelpMarkdownView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdlib>

#include "app/SystemFont.h"

namespace vidlark {
namespace {

QLabel* literal(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// Text with its inline markup; the markup is ours (everything from the page is escaped first).
QLabel* marked(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::RichText);
  label->setText(help::renderInline(text));
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                 Qt::LinksAccessibleByKeyboard);
  label->setOpenExternalLinks(true);
  // As wide as the page and as tall as its wrapped text at that width.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  label->setSizePolicy(policy);
  return label;
}

QLabel* marker(const QString& text, const QFont& font, QWidget* parent) {
  QLabel* label = literal(text, font, parent);
  label->setWordWrap(false);
  label->setForegroundRole(QPalette::PlaceholderText);
  label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  return label;
}

}  // namespace

HelpMarkdownView::HelpMarkdownView(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
}

void HelpMarkdownView::setMarkdown(const QString& markdown) {
  markdown_ = markdown;
  QLayout* column = layout();
  while (column->count() > 0) {
    QLayoutItem* item = column->takeAt(0);
    delete item->widget();
    delete item;
  }
  auto* blocks = static_cast<QVBoxLayout*>(column);
  for (const Block& block : help::parseBlocks(markdown_)) {
    blocks->addWidget(blockView(block));
  }
  // The blocks keep their own heights at the top; what is left over stays below them.
  blocks->addStretch(1);
}

QWidget* HelpMarkdownView::blockView(const Block& block) {
  switch (block.kind) {
    case Block::Kind::heading1: {
      QLabel* label = literal(block.text, systemFont(26, true), this);
      label->setContentsMargins(0, 0, 0, 4);
      return label;
    }
    case Block::Kind::heading2: {
      QLabel* label = literal(block.text, systemFont(17, true), this);
      label->setContentsMargins(0, 6, 0, 0);
      return label;
    }
    case Block::Kind::paragraph:
      return marked(block.text, systemFont(TextStyle::body), this);
    case Block::Kind::tableRow:
      return marked(block.text, systemFont(TextStyle::callout), this);
    case Block::Kind::listItem:
    case Block::Kind::numberedItem: {
      auto* row = new QWidget(this);
      auto* line = new QHBoxLayout(row);
      const bool indented = block.kind == Block::Kind::listItem && block.indent;
      line->setContentsMargins(indented ? 16 : 0, 0, 0, 0);
      line->setSpacing(8);
      const QFont body = systemFont(TextStyle::body);
      QLabel* number = nullptr;
      if (block.kind == Block::Kind::listItem) {
        line->addWidget(marker(block.indent ? QStringLiteral("◦") : QStringLiteral("•"), body, row), 0, Qt::AlignTop);
      } else {
        // Digits of one width, so that the numbers of a list line up.
        QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        digits.setPointSizeF(body.pointSizeF());
        number = marker(QString::asprintf("%lld.", static_cast<long long>(block.number)), digits, row);
        line->addWidget(number, 0, Qt::AlignTop);
      }
      QLabel* text = marked(block.text, body, row);
      if (number) {
        // Both stand at the top of the row; the one with the shorter ascent moves down so that the number sits on
        // the baseline of the text's first line.
        const int shift = QFontMetrics(body).ascent() - QFontMetrics(number->font()).ascent();
        (shift > 0 ? number : text)->setContentsMargins(0, std::abs(shift), 0, 0);
      }
      line->addWidget(text, 1);
      return row;
    }
  }
  return new QWidget(this);
}

}  // namespace vidlark
