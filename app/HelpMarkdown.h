#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace vidlark::help {

// One display block of a help page. The help pages use a small line-oriented subset of markdown: two heading
// levels, paragraphs, bulleted items (one level of indent), numbered items and table rows (drawn as one line).
struct Block {
  enum class Kind { heading1, heading2, paragraph, listItem, numberedItem, tableRow };
  Kind kind = Kind::paragraph;
  QString text;
  bool indent = false;  // listItem only
  qint64 number = 0;    // numberedItem only

  bool operator==(const Block&) const = default;
};

// The blocks of a page, in text order. Lines end at line feeds only; a line's spaces and tabs at both ends are
// trimmed before it is classified, and consecutive plain lines join into one paragraph with single spaces.
std::vector<Block> parseBlocks(const QString& markdown);

// "<number>. <text>" on a trimmed line: the number is a whole decimal integer with an optional sign that fits in
// 64 bits, and exactly one space follows the period. Nothing otherwise ("1.", "1.5 a", "3.x").
std::optional<std::pair<qint64, QString>> parseNumberedItem(QStringView trimmedLine);

// A block's text with inline markdown turned into the rich-text subset the labels draw. Everything is escaped
// first; then **bold**, *italic*, `code` and [links](https://…) (https and mailto only) become markup. A link's
// target ends at the first ")" and never holds "](" (that is the next link). A marker without its partner, and a
// link to any other scheme, stays as literal text. Linear in the length of the text.
QString renderInline(QStringView text);

}  // namespace vidlark::help
