/*
 * Finds the running program's bundle relative to its executable and reads the bundle's Info.plist
 * as a dictionary.
 */
#include "platform/desktop/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "platform/desktop/PropertyList.h"

namespace vidlark::desktop {

Bundle Bundle::main() {
  // cleanPath resolves the "..", so a program in /usr/bin gets /usr/lib/vidlark.
  return Bundle(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/vidlark")));
}

std::optional<QVariantMap> Bundle::infoDictionary() const {
  QFile file(contentsPath() + QStringLiteral("/Info.plist"));
  // An information dictionary is a few kilobytes; anything far larger is not one.
  constexpr qint64 kMaxBytes = 1 << 20;
  // A missing file, an unreadable file, or one over 1 MiB yields nullopt.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes) {
    return std::nullopt;
  }
  const std::optional<QVariant> list = readPropertyList(file.readAll());
  // A valid property list whose root is not a dictionary is also rejected.
  if (!list || list->typeId() != QMetaType::QVariantMap) {
    return std::nullopt;
  }
  return list->toMap();
}

}  // namespace vidlark::desktop
