/*
 * Lists the system-extension bundles in the application's tree and reads each one's bundle
 * identifier and camera service name from its Info dictionary. A field is left empty whenever its
 * value is absent or of another type.
 */
#include "app/EmbeddedExtensionInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

#include "platform/desktop/Bundle.h"

namespace vidlark {
namespace {

// A missing key, or one holding anything but a string, yields nothing, so a number or a list never
// appears as text.
std::optional<QString> stringIn(const QVariantMap& dictionary, const QString& key) {
  const QVariant value = dictionary.value(key);
  return value.typeId() == QMetaType::QString ? std::optional<QString>(value.toString()) : std::nullopt;
}

}  // namespace

std::vector<EmbeddedExtensionInfo> scanEmbeddedExtensions(const QString& bundlePath) {
  // Hidden and system entries are listed as well, files as well as folders, without the dot
  // entries; only the suffix decides what counts.
  const QDir folder(bundlePath + QStringLiteral("/Contents/Library/SystemExtensions"));
  // In the order the folder lists them: the list shows what is there as it is, unsorted.
  const QFileInfoList entries =
      folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  std::vector<EmbeddedExtensionInfo> found;
  for (const QFileInfo& entry : entries) {
    // suffix() is the text after the last dot and is compared case-sensitively, so
    // "X.SystemExtension" is skipped.
    if (entry.suffix() == QLatin1String("systemextension")) {
      found.push_back(readEmbeddedExtensionInfo(entry.absoluteFilePath()));
    }
  }
  return found;
}

EmbeddedExtensionInfo readEmbeddedExtensionInfo(const QString& extensionPath) {
  // The path is always set; both optional fields start empty and stay empty when the dictionary
  // cannot be read.
  EmbeddedExtensionInfo info{extensionPath, std::nullopt, std::nullopt};
  const std::optional<QVariantMap> dictionary = desktop::Bundle(extensionPath).infoDictionary();
  if (!dictionary) {
    return info;
  }
  info.bundleIdentifier = stringIn(*dictionary, QStringLiteral("CFBundleIdentifier"));
  const QVariant camera = dictionary->value(QStringLiteral("CMIOExtension"));
  // The service name lives in the nested CMIOExtension dictionary; any other type there leaves the
  // field empty.
  if (camera.typeId() == QMetaType::QVariantMap) {
    info.machServiceName = stringIn(camera.toMap(), QStringLiteral("CMIOExtensionMachServiceName"));
  }
  return info;
}

}  // namespace vidlark
