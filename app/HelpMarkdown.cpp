#include "app/HelpMarkdown.h"

#include <QStringList>
#include <QUrl>

#include <limits>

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

// The end of the code span opened at `open`, or -1.
qsizetype codeSpanEnd(QStringView text, qsizetype open) {
  return text.indexOf(u'`', open + 1);
}

// The position of the "**" that closes a bold span whose content starts at `from`, or -1.
qsizetype boldEnd(QStringView text, qsizetype from) {
  for (qsizetype index = from; index + 1 < text.size(); ++index) {
    if (text[index] == u'`') {
      const qsizetype end = codeSpanEnd(text, index);
      if (end > index) {
        index = end;
        continue;
      }
    }
    if (text[index] == u'*' && text[index + 1] == u'*') {
      return index;
    }
  }
  return -1;
}

// The position of the single "*" that closes an italic span whose content starts at `from`, or -1; bold spans
// and code spans inside it are stepped over.
qsizetype italicEnd(QStringView text, qsizetype from) {
  for (qsizetype index = from; index < text.size(); ++index) {
    const QChar c = text[index];
    if (c == u'`') {
      const qsizetype end = codeSpanEnd(text, index);
      if (end > index) {
        index = end;
      }
      continue;
    }
    if (c != u'*') {
      continue;
    }
    if (index + 1 < text.size() && text[index + 1] == u'*') {
      const qsizetype end = boldEnd(text, index + 2);
      index = end < 0 ? index + 1 : end + 1;
      continue;
    }
    return index;
  }
  return -1;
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

// A span's content is rendered only when it does not start or end with white space ("a * b * c" stays literal).
bool isTightSpan(QStringView content) {
  return !content.isEmpty() && !isSpace(content.front()) && !isSpace(content.back());
}

// Spans nest at most this deep; markers further in stay literal (and the recursion stays shallow).
constexpr int kMaxNesting = 8;

QString renderSpan(QStringView text, int depth) {
  QString out;
  qsizetype index = 0;
  while (index < text.size()) {
    const QChar c = text[index];
    if (c == u'`') {
      const qsizetype end = codeSpanEnd(text, index);
      if (end > index + 1) {
        out += QLatin1String("<code>");
        appendEscaped(out, text.mid(index + 1, end - index - 1));
        out += QLatin1String("</code>");
        index = end + 1;
        continue;
      }
    } else if (depth >= kMaxNesting) {
      // Too deep for more markup: the character stays as it is.
    } else if (c == u'*' && index + 1 < text.size() && text[index + 1] == u'*') {
      const qsizetype end = boldEnd(text, index + 2);
      if (end > 0 && isTightSpan(text.mid(index + 2, end - index - 2))) {
        out +=
            QLatin1String("<b>") + renderSpan(text.mid(index + 2, end - index - 2), depth + 1) + QLatin1String("</b>");
        index = end + 2;
      } else {
        out += QLatin1String("**");
        index += 2;
      }
      continue;
    } else if (c == u'*') {
      const qsizetype end = italicEnd(text, index + 1);
      if (end > 0 && isTightSpan(text.mid(index + 1, end - index - 1))) {
        out +=
            QLatin1String("<i>") + renderSpan(text.mid(index + 1, end - index - 1), depth + 1) + QLatin1String("</i>");
        index = end + 1;
        continue;
      }
    } else if (c == u'[') {
      const qsizetype close = text.indexOf(u']', index + 1);
      if (close > index + 1 && close + 1 < text.size() && text[close + 1] == u'(') {
        const qsizetype paren = text.indexOf(u')', close + 2);
        if (paren > close + 2) {
          const QString target = text.mid(close + 2, paren - close - 2).toString();
          if (isAllowedLink(target)) {
            out += QLatin1String("<a href=\"");
            appendEscaped(out, QUrl(target, QUrl::StrictMode).toString(QUrl::FullyEncoded));
            out += QLatin1String("\">") + renderSpan(text.mid(index + 1, close - index - 1), depth + 1) +
                   QLatin1String("</a>");
            index = paren + 1;
            continue;
          }
        }
      }
    }
    appendEscaped(out, text.mid(index, 1));
    ++index;
  }
  return out;
}

}  // namespace

QString renderInline(QStringView text) {
  return renderSpan(text, 0);
}

}  // namespace vidlark::help
