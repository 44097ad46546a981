#pragma once

#include <QString>
#include <QWidget>

#include "app/HelpMarkdown.h"

namespace vidlark {

// Draws one help page: its blocks stacked 14 apart, headings as literal text, every other block with its inline
// markup, selectable. The page is parsed afresh whenever it is set.
class HelpMarkdownView : public QWidget {
  Q_OBJECT

 public:
  using Block = help::Block;

  explicit HelpMarkdownView(QWidget* parent = nullptr);

  void setMarkdown(const QString& markdown);
  const QString& markdown() const { return markdown_; }

 private:
  QWidget* blockView(const Block& block);

  QString markdown_;
};

}  // namespace vidlark
