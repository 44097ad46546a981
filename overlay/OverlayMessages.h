#pragma once

#include <QString>

namespace vidlark::overlaymessages {

// Every text the floating-image controller shows to the user.

inline QString couldNotRead(const QString& fileName) {
  return QStringLiteral("Could not read ") + fileName;
}

inline QString notAReadableImage(const QString& fileName) {
  return fileName + QStringLiteral(" isn't a readable image");
}

inline QString containerUnavailable() {
  return QStringLiteral("App group container is unavailable");
}

}  // namespace vidlark::overlaymessages
