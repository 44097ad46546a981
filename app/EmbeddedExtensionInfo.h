#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace vidlark {

// What the application's own tree says about one system-extension bundle it embeds.
struct EmbeddedExtensionInfo {
  QString path;  // the bundle's full path; its identity in lists
  std::optional<QString> bundleIdentifier;
  std::optional<QString> machServiceName;

  bool operator==(const EmbeddedExtensionInfo&) const = default;
};

// The bundles in <bundle>/Contents/Library/SystemExtensions whose name ends in ".systemextension", in the order
// the folder lists them (not sorted); empty when the folder is missing or cannot be listed.
std::vector<EmbeddedExtensionInfo> scanEmbeddedExtensions(const QString& bundlePath);

// One extension bundle's identifier and service name from its Contents/Info.plist. A missing, unreadable or binary
// property list, a value that is not a string, or a CMIOExtension that is not a dictionary leaves the field empty.
EmbeddedExtensionInfo readEmbeddedExtensionInfo(const QString& extensionPath);

}  // namespace vidlark
