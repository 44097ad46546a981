#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vidlark::library::messages {

// Every text the library shows to the user, in one place.

inline QString clipboardHasNoImage() {
  return QStringLiteral("Clipboard doesn't contain an image");
}

inline QString oneFileSkipped(const QString& name) {
  return name + QStringLiteral(" isn't an image or video — only those can be added");
}

inline QString filesSkipped(const QStringList& names) {
  return QString::number(names.size()) + QStringLiteral(" files weren't images or videos and were skipped: ") +
         names.join(QStringLiteral(", "));
}

inline QString invalidImageURL() {
  return QStringLiteral("That doesn't look like a valid image URL");
}

inline QString downloadHTTPStatus(int status) {
  return QStringLiteral("Download failed (HTTP ") + QString::number(status) + QLatin1Char(')');
}

inline QString downloadNotAnImage() {
  return QStringLiteral("That URL didn't point to a readable image");
}

inline QString downloadFailed(const QString& description) {
  return QStringLiteral("Download failed: ") + description;
}

// Descriptions of the download's own limits, used after "Download failed: ".
inline QString downloadTooLarge(std::int64_t maxBytes) {
  return QStringLiteral("The image is larger than ") + QString::number(maxBytes / (1024 * 1024)) +
         QStringLiteral(" MB.");
}

inline QString downloadTimedOut() {
  return QStringLiteral("The request timed out.");
}

inline QString downloadUnsafeRedirect() {
  return QStringLiteral("The server redirected to an address that isn't a secure web address.");
}

inline QString manifestSetAside(const QString& setAsideName) {
  return QStringLiteral("The library list couldn't be read, so the library starts empty. The old list was kept as ") +
         setAsideName + QLatin1Char('.');
}

inline QString manifestUnreadableKept(const QString& path) {
  return QStringLiteral("The library list couldn't be read and is kept as it is; changes can't be saved until ") +
         path + QStringLiteral(" is repaired or removed.");
}

inline QString saveFailed(const QString& reason) {
  return QStringLiteral("Couldn't save the library: ") + reason;
}

inline QString unreadableManifestInTheWay() {
  return QStringLiteral("the unreadable library list is still in its place");
}

inline QString resetLeftFiles(const QStringList& names) {
  return QStringLiteral("Some library files couldn't be removed: ") + names.join(QStringLiteral(", "));
}

}  // namespace vidlark::library::messages
