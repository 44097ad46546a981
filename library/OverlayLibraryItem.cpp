/*
 * Converts library values to and from their text forms: the kind's stored word, the upper-case
 * hyphenated ID string that names an entry's files, and the check that a manifest name is one path
 * component.
 */
#include "library/OverlayLibraryItem.h"

namespace vidlark::library {

QString rawValue(OverlayLibraryItemKind kind) {
  // Every kind other than video gives "image".
  return kind == OverlayLibraryItemKind::video ? QStringLiteral("video") : QStringLiteral("image");
}

// Matching is exact and case-sensitive, so "Video" or an empty string gives none.
std::optional<OverlayLibraryItemKind> overlayLibraryItemKind(const QString& raw) {
  if (raw == QLatin1String("image")) {
    return OverlayLibraryItemKind::image;
  }
  if (raw == QLatin1String("video")) {
    return OverlayLibraryItemKind::video;
  }
  return std::nullopt;
}

QString idString(const QUuid& id) {
  return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseIdString(const QString& text) {
  if (text.size() != 36) {
    return std::nullopt;
  }
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    // Positions 8, 13, 18 and 23 must hold hyphens and every other position a hex digit, which
    // forces the 8-4-4-4-12 layout before QUuid parses it.
    const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (hyphenPlace ? c != u'-' : !hex) {
      return std::nullopt;
    }
  }
  return QUuid::fromString(text);
}

bool isSingleFileName(const QString& name) {
  return !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && name != QLatin1String(".") &&
         name != QLatin1String("..");
}

}  // namespace vidlark::library
