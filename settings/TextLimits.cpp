/*
 * Shortens texts that are over a limit: cutToLimit ends a cut text with "…" at a grapheme
 * boundary, and cutLongStoredText logs the cut of a stored text before returning it.
 */
#include "settings/TextLimits.h"

#include <QTextBoundaryFinder>

#include <string>

#include "platform/log/Logger.h"

namespace vidlark {

namespace {

const QString kEllipsis = QString(QChar(0x2026));

const log::Logger& logger() {
  static const log::Logger instance("com.wexton.Vidlark", "Settings");
  return instance;
}

}  // namespace

QString cutToLimit(const QString& text, int limit) {
  if (text.size() <= limit) {
    return text;
  }
  // Not even the ellipsis fits, so a too-long text becomes empty.
  if (limit < 1) {
    return QString();
  }
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  // For limit 300 the search starts at 299, leaving one code unit for "…"; a split grapheme moves
  // the cut back to the previous boundary.
  graphemes.setPosition(limit - static_cast<int>(kEllipsis.size()));
  qsizetype cut = graphemes.isAtBoundary() ? graphemes.position() : graphemes.toPreviousBoundary();
  // toPreviousBoundary() gives -1 when no earlier boundary exists.
  if (cut < 0) {
    cut = 0;
  }
  return text.left(cut) + kEllipsis;
}

std::optional<QString> cutLongStoredText(const QString& stored, int limit, std::string_view what) {
  if (stored.size() <= limit) {
    return std::nullopt;
  }
  logger().notice("the stored " + std::string(what) + " of " + std::to_string(stored.size()) +
                  " characters is cut to " + std::to_string(limit));
  return cutToLimit(stored, limit);
}

std::optional<QString> cutLongTypedText(const QString& stored) {
  return cutLongStoredText(stored, TextLimits::typedText, "lower-third text");
}

}  // namespace vidlark
