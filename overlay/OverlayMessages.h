#pragma once

#include <QSize>
#include <QString>

namespace vidlark::overlaymessages {

// Every text the floating-image controller shows to the user.

inline QString couldNotRead(const QString& fileName) {
  return QStringLiteral("Could not read ") + fileName;
}

inline QString notAReadableImage(const QString& fileName) {
  return fileName + QStringLiteral(" isn't a readable image");
}

// A header that claims more pixels than a picture can have here (a damaged file or a decompression bomb).
inline QString tooLarge(const QString& name, const QSize& claimed) {
  return name + QStringLiteral(" is too large a picture to show (") + QString::number(claimed.width()) +
         QStringLiteral(" × ") + QString::number(claimed.height()) + QStringLiteral(" pixels)");
}

inline QString containerUnavailable() {
  return QStringLiteral("App group container is unavailable");
}

}  // namespace vidlark::overlaymessages
