/*
 * Builds extension bundles in a temporary folder laid out like the app bundle. Scanning must list
 * every .systemextension folder in directory order, each with the identifier and service name read
 * from its Info.plist. A value stays empty when the file is missing, its root is not a dictionary,
 * the type is wrong, an entity is used or the file is not XML.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <map>

#include "app/EmbeddedExtensionInfo.h"
#include "tests/support/TempDir.h"

namespace vidlark {

// Lets gtest print an info as its path, identifier and service, with - for an empty value, when an
// equality check fails.
void PrintTo(const EmbeddedExtensionInfo& info, std::ostream* out) {
  *out << info.path.toStdString() << " id=" << info.bundleIdentifier.value_or("-").toStdString()
       << " service=" << info.machServiceName.value_or("-").toStdString();
}

namespace {

// Wraps a body in the XML plist header and root element; the optional doctype goes between them,
// so a case can declare entities.
QByteArray plist(const QByteArray& body, const QByteArray& doctype = QByteArray()) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype + "<plist version=\"1.0\">" + body + "</plist>\n";
}

// Creates the parent folders first; the ASSERT ends only this helper, not the calling test.
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TEST(EmbeddedExtensionInfoTest, EveryExtensionBundleIsReadAndMissingValuesStayEmpty) {
  test::TempDir temp;
  const QString bundle = QString::fromStdString(temp.path().string()) + "/lib/vidlark";
  const QString folder = bundle + "/Contents/Library/SystemExtensions/";
  const QString ours = "com.wexton.Vidlark.CameraExtension";
  const QByteArray camera =
      "<key>CMIOExtension</key><dict><key>CMIOExtensionMachServiceName</key><string>cam.service</string></dict>";

  // In d the root is an array; e has an integer and a boolean where strings belong. f has a string
  // where the CMIOExtension dictionary belongs, so only its identifier survives. g reads its
  // identifier through a declared entity, which yields nothing, and h holds binary bytes instead
  // of XML.
  const struct {
    const char* name;
    QByteArray infoPlist;  // empty: none written
    std::optional<QString> identifier;
    std::optional<QString> service;
  } cases[] = {
      {"a.systemextension",
       plist("<dict><key>CFBundleIdentifier</key><string>" + ours.toUtf8() + "</string>" + camera + "</dict>"), ours,
       "cam.service"},
      {"b.systemextension", plist("<dict><key>CFBundleIdentifier</key><string>com.other.Ext</string></dict>"),
       "com.other.Ext", std::nullopt},
      {"c.systemextension", {}, std::nullopt, std::nullopt},
      {"d.systemextension", plist("<array><string>" + ours.toUtf8() + "</string></array>"), std::nullopt, std::nullopt},
      {"e.systemextension",
       plist("<dict><key>CFBundleIdentifier</key><integer>7</integer><key>CMIOExtension</key><dict>"
             "<key>CMIOExtensionMachServiceName</key><true/></dict></dict>"),
       std::nullopt, std::nullopt},
      {"f.systemextension",
       plist("<dict><key>CFBundleIdentifier</key><string>x</string><key>CMIOExtension</key><string>s</string>"
             "</dict>"),
       "x", std::nullopt},
      {"g.systemextension",
       plist("<dict><key>CFBundleIdentifier</key><string>&id;</string>" + camera + "</dict>",
             "<!DOCTYPE plist [<!ENTITY id \"" + ours.toUtf8() + "\">]>"),
       std::nullopt, std::nullopt},
      {"h.systemextension",
       QByteArray("bplist00\xd1\x01\x02_\x10\x12"
                  "CFBundleIdentifier",
                  32),
       std::nullopt, std::nullopt},
  };
  std::map<QString, EmbeddedExtensionInfo> byName;
  for (const auto& entry : cases) {
    QDir().mkpath(folder + entry.name + "/Contents");
    if (!entry.infoPlist.isEmpty()) {
      write(folder + entry.name + "/Contents/Info.plist", entry.infoPlist);
    }
    // The expected info for each bundle is keyed by folder name; its path is the bundle folder,
    // not the plist.
    byName[entry.name] = {folder + entry.name, entry.identifier, entry.service};
  }
  // Entries that are not extension bundles are not listed.
  write(folder + "notes.txt", "x");
  // A plist under a name ending in .bak, a plain file and an .app folder are all left out of the
  // expected list, so the scan must skip them.
  write(folder + "a.systemextension.bak/Contents/Info.plist", cases[0].infoPlist);
  QDir().mkpath(folder + "Other.app");

  // The bundles in the order the folder itself lists them: no sorting.
  std::vector<EmbeddedExtensionInfo> expected;
  // The expected list comes from walking the folder the same way, so the test holds whatever order
  // the file system gives.
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder.toStdString())) {
    const auto found = byName.find(QString::fromStdString(entry.path().filename().string()));
    if (found != byName.end()) {
      expected.push_back(found->second);
    }
  }
  // All eight bundles must be found, including those without a usable plist.
  ASSERT_EQ(expected.size(), std::size(cases));
  EXPECT_EQ(scanEmbeddedExtensions(bundle), expected);
  EXPECT_EQ(readEmbeddedExtensionInfo(folder + "a.systemextension"), byName["a.systemextension"]);
}

TEST(EmbeddedExtensionInfoTest, AMissingOrEmptyFolderFindsNothing) {
  test::TempDir temp;
  const QString bundle = QString::fromStdString(temp.path().string()) + "/lib/vidlark";
  EXPECT_TRUE(scanEmbeddedExtensions(bundle).empty());
  QDir().mkpath(bundle + "/Contents/Library/SystemExtensions");
  EXPECT_TRUE(scanEmbeddedExtensions(bundle).empty());
  // A file where the folder should be.
  QDir(bundle + "/Contents/Library").removeRecursively();
  // With a file in place of the Library folder the extensions folder cannot exist, and the scan
  // still returns nothing.
  write(bundle + "/Contents/Library", "not a folder");
  EXPECT_TRUE(scanEmbeddedExtensions(bundle).empty());
}

}  // namespace
}  // namespace vidlark
