#include "app/HelpMarkdown.h"

#include <QStringList>
#include <QUrl>

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace vidlark::help {
namespace {

bool isBlank(QChar c) {
  return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && isBlank(text[start])) {
    ++start;
  }
  while (end > start && isBlank(text[end - 1])) {
    --end;
  }
  return text.mid(start, end - start);
}

void flushParagraph(QStringList& pending, std::vector<Block>& blocks) {
  if (pending.isEmpty()) {
    return;
  }
  const QString joined = pending.join(u' ');
  if (!trimBlanks(joined).isEmpty()) {
    blocks.push_back({Block::Kind::paragraph, joined, false, 0});
  }
  pending.clear();
}

// The row of a table line, or nothing for a separator row.
std::optional<QString> tableRow(QStringView trimmed) {
  QString withoutBars = trimmed.toString();
  withoutBars.remove(u'|');
  const QStringView rest = trimBlanks(withoutBars);
  if (rest.isEmpty() || std::all_of(rest.begin(), rest.end(), [](QChar c) { return c == u'-'; })) {
    return std::nullopt;
  }
  QStringList cells;
  for (QStringView piece : trimmed.split(u'|')) {
    if (!piece.isEmpty()) {
      cells << trimBlanks(piece).toString();
    }
  }
  return cells.join(QStringLiteral("  —  "));
}

std::optional<qint64> parseInteger(QStringView text) {
  qsizetype index = 0;
  bool negative = false;
  if (index < text.size() && (text[index] == u'+' || text[index] == u'-')) {
    negative = text[index] == u'-';
    ++index;
  }
  if (index == text.size()) {
    return std::nullopt;
  }
  // Accumulated as a negative number, which reaches the most negative value too.
  qint64 value = 0;
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  for (; index < text.size(); ++index) {
    const QChar c = text[index];
    if (c < u'0' || c > u'9') {
      return std::nullopt;
    }
    const int digit = c.unicode() - u'0';
    if (value < (kMin + digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == kMin) {
      return std::nullopt;
    }
    value = -value;
  }
  return value;
}

}  // namespace

std::optional<std::pair<qint64, QString>> parseNumberedItem(QStringView trimmedLine) {
  const qsizetype period = trimmedLine.indexOf(u'.');
  if (period <= 0) {
    return std::nullopt;
  }
  const std::optional<qint64> number = parseInteger(trimmedLine.left(period));
  if (!number || period + 1 >= trimmedLine.size() || trimmedLine[period + 1] != u' ') {
    return std::nullopt;
  }
  return std::pair{*number, trimmedLine.mid(period + 2).toString()};
}

std::vector<Block> parseBlocks(const QString& markdown) {
  std::vector<Block> blocks;
  QStringList pending;
  for (QStringView line : QStringView(markdown).split(u'\n')) {
    const QStringView trimmed = trimBlanks(line);
    if (trimmed.isEmpty()) {
      flushParagraph(pending, blocks);
    } else if (trimmed.startsWith(u"# ")) {
      flushParagraph(pending, blocks);
      blocks.push_back({Block::Kind::heading1, trimmed.mid(2).toString(), false, 0});
    } else if (trimmed.startsWith(u"## ")) {
      flushParagraph(pending, blocks);
      blocks.push_back({Block::Kind::heading2, trimmed.mid(3).toString(), false, 0});
    } else if (trimmed.startsWith(u'|')) {
      flushParagraph(pending, blocks);
      if (std::optional<QString> row = tableRow(trimmed)) {
        blocks.push_back({Block::Kind::tableRow, *row, false, 0});
      }
    } else if (line.startsWith(u"  - ")) {
      flushParagraph(pending, blocks);
      blocks.push_back({Block::Kind::listItem, trimmed.mid(2).toString(), true, 0});
    } else if (trimmed.startsWith(u"- ")) {
      flushParagraph(pending, blocks);
      blocks.push_back({Block::Kind::listItem, trimmed.mid(2).toString(), false, 0});
    } else if (std::optional<std::pair<qint64, QString>> item = parseNumberedItem(trimmed)) {
      flushParagraph(pending, blocks);
      blocks.push_back({Block::Kind::numberedItem, std::move(item->second), false, item->first});
    } else {
      pending << trimmed.toString();
    }
  }
  flushParagraph(pending, blocks);
  return blocks;
}

namespace {

void appendEscaped(QString& out, QStringView text) {
  for (QChar c : text) {
    switch (c.unicode()) {
      case u'&':
        out += QLatin1String("&amp;");
        break;
      case u'<':
        out += QLatin1String("&lt;");
        break;
      case u'>':
        out += QLatin1String("&gt;");
        break;
      case u'"':
        out += QLatin1String("&quot;");
        break;
      default:
        out += c;
    }
  }
}

bool isSpace(QChar c) {
  return c.isSpace();
}

bool isAllowedLink(const QString& target) {
  const QUrl url(target, QUrl::StrictMode);
  if (!url.isValid()) {
    return false;
  }
  if (url.scheme() == QLatin1String("https")) {
    return !url.host().isEmpty();
  }
  return url.scheme() == QLatin1String("mailto") && !url.path().isEmpty();
}

// A span of the block: positions [begin, end) of its text.
struct Span {
  qsizetype begin;
  qsizetype end;
  bool operator==(const Span&) const = default;
};

// The text of one block with, for every position, where the next of each closing character lies. Every lookup
// the inline pass makes is then one step, so the pass stays linear in the text however many markers stay
// unmatched ("[" after "[" with no "]", "](" with no ")"). Each table is made on its first use only.
class InlineText {
 public:
  explicit InlineText(QStringView text) : text_(text) {}

  QStringView text() const { return text_; }
  QChar at(qsizetype index) const { return text_[index]; }

  // The first `c` at or after `from` and before `end`, or -1.
  qsizetype nextBacktick(qsizetype from, qsizetype end) const { return within(Table::backtick, from, end); }
  qsizetype nextCloseBracket(qsizetype from, qsizetype end) const { return within(Table::closeBracket, from, end); }
  qsizetype nextCloseParen(qsizetype from, qsizetype end) const { return within(Table::closeParen, from, end); }
  // The first "](" starting at or after `from` and before `end`, or -1.
  qsizetype nextLinkMiddle(qsizetype from, qsizetype end) const { return within(Table::linkMiddle, from, end); }

  // Whether the link target at [begin, end) is one that is drawn as a link. Markers that share their "](" ask about
  // the same target; it is parsed once.
  bool isAllowedLinkTarget(qsizetype begin, qsizetype end) const;

 private:
  enum Table { backtick, closeBracket, closeParen, linkMiddle, tableCount };

  bool holdsAt(Table table, qsizetype index) const {
    switch (table) {
      case Table::backtick:
        return text_[index] == u'`';
      case Table::closeBracket:
        return text_[index] == u']';
      case Table::closeParen:
        return text_[index] == u')';
      case Table::linkMiddle:
      case Table::tableCount:
        break;
    }
    return text_[index] == u']' && index + 1 < text_.size() && text_[index + 1] == u'(';
  }

  // For every position, the next position where the table's character stands, or -1; written once, back to front.
  const qsizetype* table(Table which) const {
    auto& next = tables_[which];
    if (!next) {
      const qsizetype size = text_.size();
      next = std::make_unique_for_overwrite<qsizetype[]>(static_cast<std::size_t>(size) + 1);
      next[size] = -1;
      for (qsizetype index = size - 1; index >= 0; --index) {
        next[index] = holdsAt(which, index) ? index : next[index + 1];
      }
    }
    return next.get();
  }

  qsizetype within(Table which, qsizetype from, qsizetype end) const {
    if (from >= end) {
      return -1;
    }
    const qsizetype found = table(which)[from];
    return found >= 0 && found < end ? found : -1;
  }

  QStringView text_;
  mutable std::array<std::unique_ptr<qsizetype[]>, Table::tableCount> tables_;
  mutable std::optional<std::pair<Span, bool>> lastTarget_;
};

bool InlineText::isAllowedLinkTarget(qsizetype begin, qsizetype end) const {
  const Span target{begin, end};
  if (lastTarget_ && lastTarget_->first == target) {
    return lastTarget_->second;
  }
  // A target that holds "](" runs into the next link's text and is no link. So no two targets that are parsed
  // overlap, and the whole pass parses each character as a target at most once.
  const bool allowed = nextLinkMiddle(begin, end) < 0 && isAllowedLink(text_.mid(begin, end - begin).toString());
  lastTarget_ = std::pair{target, allowed};
  return allowed;
}

// The end of the code span opened at `open`, or -1.
qsizetype codeSpanEnd(const InlineText& text, qsizetype open, qsizetype end) {
  return text.nextBacktick(open + 1, end);
}

// The position of the "**" that closes a bold span whose content starts at `from`, or -1.
qsizetype boldEnd(const InlineText& text, qsizetype from, qsizetype end) {
  for (qsizetype index = from; index + 1 < end; ++index) {
    if (text.at(index) == u'`') {
      const qsizetype close = codeSpanEnd(text, index, end);
      if (close > index) {
        index = close;
        continue;
      }
    }
    if (text.at(index) == u'*' && text.at(index + 1) == u'*') {
      return index;
    }
  }
  return -1;
}

// The position of the single "*" that closes an italic span whose content starts at `from`, or -1; bold spans
// and code spans inside it are stepped over.
qsizetype italicEnd(const InlineText& text, qsizetype from, qsizetype end) {
  for (qsizetype index = from; index < end; ++index) {
    const QChar c = text.at(index);
    if (c == u'`') {
      const qsizetype close = codeSpanEnd(text, index, end);
      if (close > index) {
        index = close;
      }
      continue;
    }
    if (c != u'*') {
      continue;
    }
    if (index + 1 < end && text.at(index + 1) == u'*') {
      const qsizetype close = boldEnd(text, index + 2, end);
      index = close < 0 ? index + 1 : close + 1;
      continue;
    }
    return index;
  }
  return -1;
}

// A span's content is rendered only when it does not start or end with white space ("a * b * c" stays literal).
bool isTightSpan(QStringView content) {
  return !content.isEmpty() && !isSpace(content.front()) && !isSpace(content.back());
}

// Spans nest at most this deep; markers further in stay literal (and the recursion stays shallow).
constexpr int kMaxNesting = 8;

void renderSpan(const InlineText& text, Span span, int depth, QString& out) {
  const QStringView whole = text.text();
  const qsizetype end = span.end;
  qsizetype index = span.begin;
  while (index < end) {
    const QChar c = text.at(index);
    if (c == u'`') {
      const qsizetype close = codeSpanEnd(text, index, end);
      if (close > index + 1) {
        out += QLatin1String("<code>");
        appendEscaped(out, whole.mid(index + 1, close - index - 1));
        out += QLatin1String("</code>");
        index = close + 1;
        continue;
      }
    } else if (depth >= kMaxNesting) {
      // Too deep for more markup: the character stays as it is.
    } else if (c == u'*' && index + 1 < end && text.at(index + 1) == u'*') {
      const qsizetype close = boldEnd(text, index + 2, end);
      if (close > 0 && isTightSpan(whole.mid(index + 2, close - index - 2))) {
        out += QLatin1String("<b>");
        renderSpan(text, {index + 2, close}, depth + 1, out);
        out += QLatin1String("</b>");
        index = close + 2;
      } else {
        out += QLatin1String("**");
        index += 2;
      }
      continue;
    } else if (c == u'*') {
      const qsizetype close = italicEnd(text, index + 1, end);
      if (close > 0 && isTightSpan(whole.mid(index + 1, close - index - 1))) {
        out += QLatin1String("<i>");
        renderSpan(text, {index + 1, close}, depth + 1, out);
        out += QLatin1String("</i>");
        index = close + 1;
        continue;
      }
    } else if (c == u'[') {
      const qsizetype close = text.nextCloseBracket(index + 1, end);
      if (close > index + 1 && close + 1 < end && text.at(close + 1) == u'(') {
        const qsizetype paren = text.nextCloseParen(close + 2, end);
        if (paren > close + 2) {
          if (text.isAllowedLinkTarget(close + 2, paren)) {
            const QString target = whole.mid(close + 2, paren - close - 2).toString();
            out += QLatin1String("<a href=\"");
            appendEscaped(out, QUrl(target, QUrl::StrictMode).toString(QUrl::FullyEncoded));
            out += QLatin1String("\">");
            renderSpan(text, {index + 1, close}, depth + 1, out);
            out += QLatin1String("</a>");
            index = paren + 1;
            continue;
          }
        }
      }
    }
    appendEscaped(out, whole.mid(index, 1));
    ++index;
  }
}

}  // namespace

QString renderInline(QStringView text) {
  const InlineText inlineText(text);
  QString out;
  out.reserve(text.size());
  renderSpan(inlineText, {0, text.size()}, 0, out);
  return out;
}

}  // namespace vidlark::help
