#pragma once

#include <QChar>
#include <QString>

namespace vidlark::library {

// Whether a typed name or address holds nothing but spaces and tabs (a line break counts as text): the fields'
// action buttons are disabled while it does.
inline bool isBlank(const QString& text) {
  for (const QChar c : text) {
    if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
      return false;
    }
  }
  return true;
}

}  // namespace vidlark::library
