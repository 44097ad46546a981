/*
 * Tests readPropertyList, which turns XML property-list bytes into a QVariant tree, and Bundle,
 * which reads its information dictionary from Info.plist under its contents path. The reader maps
 * dict to QVariantMap, array to QVariantList, integer to qint64, real to double, true and false to
 * bool, data to bytes and string to QString. It refuses anything malformed, the binary form, and
 * any document type that declares entities or refers to undeclared ones. plist wraps a body in the
 * usual XML declaration, document type and plist element.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/desktop/Bundle.h"
#include "platform/desktop/PropertyList.h"
#include "tests/support/TempDir.h"

namespace vidlark::desktop {
namespace {

QByteArray plist(const char* body) {
  return QByteArray(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">") +
         body + "</plist>\n";
}

TEST(PropertyListTest, ReadsEveryValueTypeInNestedDictionariesAndArrays) {
  // One dictionary holds each value type, a nested dictionary, and an array that nests an empty
  // array.
  const std::optional<QVariant> value = readPropertyList(plist(R"(
    <dict>
      <key>CFBundleShortVersionString</key><string>2.3</string>
      <key>Count</key><integer>-41</integer>
      <key>Ratio</key><real>0.25</real>
      <key>On</key><true/>
      <key>Off</key><false/>
      <key>Blob</key><data>AAEC</data>
      <key>Empty</key><string></string>
      <key>CMIOExtension</key>
      <dict><key>CMIOExtensionMachServiceName</key><string>x.service</string></dict>
      <key>List</key><array><string>a</string><integer>2</integer><array/></array>
    </dict>)"));
  ASSERT_TRUE(value.has_value());
  const QVariantMap map = value->toMap();
  EXPECT_EQ(map.value("CFBundleShortVersionString"), QVariant(QString("2.3")));
  // Integers come back as qint64.
  EXPECT_EQ(map.value("Count"), QVariant(qint64(-41)));
  EXPECT_EQ(map.value("Ratio"), QVariant(0.25));
  EXPECT_EQ(map.value("On"), QVariant(true));
  EXPECT_EQ(map.value("Off"), QVariant(false));
  // The data element's text is base64, and these three bytes are what it decodes to.
  EXPECT_EQ(map.value("Blob").toByteArray(), QByteArray("\x00\x01\x02", 3));
  // An empty string element is still a QString, not an invalid QVariant.
  EXPECT_EQ(map.value("Empty").typeId(), QMetaType::QString);
  EXPECT_EQ(map.value("CMIOExtension").toMap().value("CMIOExtensionMachServiceName"), QVariant(QString("x.service")));
  const QVariantList list = map.value("List").toList();
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[0], QVariant(QString("a")));
  EXPECT_EQ(list[1], QVariant(qint64(2)));
  EXPECT_EQ(list[2].typeId(), QMetaType::QVariantList);
  // Nine keys sit at the top level; the nested dictionary's key is not counted.
  EXPECT_EQ(map.size(), 9);

  // The predefined entities and character references are plain text.
  const std::optional<QVariant> escaped = readPropertyList(plist("<string>a &amp; &lt;b&gt; &#x263A;</string>"));
  ASSERT_TRUE(escaped.has_value());
  // &#x263A; is a hexadecimal character reference, decoded to that code point.
  EXPECT_EQ(escaped->toString(), QString::fromUtf8("a & <b> \u263A"));
}

TEST(PropertyListTest, RefusesWhatIsNotAWellFormedPropertyList) {
  const char* cases[] = {
      "",                                                // no root
      "<dict><key>a</key><string>b</string></dict>",     // no plist element
      "<plist><dict><key>a</key></dict></plist>",        // key without value
      "<plist><dict><string>b</string></dict></plist>",  // value without key
      "<plist><dict><key>a</key><integer>4x</integer></dict></plist>",
      "<plist><dict><key>a</key><real>fast</real></dict></plist>",
      "<plist><dict><key>a</key><colour>red</colour></dict></plist>",  // unknown element
      "<plist><dict><key>a</key><string>b</string></plist>",           // cut short
      "<plist><string>a</string><string>b</string></plist>",           // two roots
      "bplist00\xd1\x01\x02SkeyUvalue\x08\x0b\x0f",                    // the binary form
      // Declared entities, internal or external, and references to undeclared ones.
      "<!DOCTYPE plist [<!ENTITY a \"expanded\">]><plist><string>&a;</string></plist>",
      "<!DOCTYPE plist [<!ENTITY a SYSTEM \"file:///etc/hostname\">]><plist><string>&a;</string></plist>",
      "<!DOCTYPE plist [<!ENTITY a \"x\">]><plist><string>plain</string></plist>",
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\"><plist><string>&b;</string></plist>",
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\"><plist><dict><key>&k;</key>"
      "<string>v</string></dict></plist>",
  };
  // Each case must give no value at all; the text goes into the failure message so a failing case
  // names itself.
  for (const char* text : cases) {
    EXPECT_FALSE(readPropertyList(QByteArray(text)).has_value()) << text;
  }
}

TEST(BundleTest, TheInformationDictionaryIsReadFromContentsInfoPlist) {
  test::TempDir dir;
  // The bundle path need not exist, and infoDictionary reports nothing until Info.plist does.
  const Bundle bundle(QString::fromStdString(dir.path().string()) + "/App");
  EXPECT_FALSE(bundle.infoDictionary().has_value());  // no file

  ASSERT_TRUE(QDir().mkpath(bundle.contentsPath()));
  QFile file(bundle.contentsPath() + "/Info.plist");
  // Truncate makes each write replace the whole file, so every check sees only the latest plist.
  const auto write = [&](const QByteArray& bytes) {
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
  };
  write(plist("<array><string>not a dictionary</string></array>"));
  // A well-formed list whose root is not a dictionary still gives no information dictionary.
  EXPECT_FALSE(bundle.infoDictionary().has_value());

  write(plist("<dict><key>CFBundleVersion</key><string>41</string></dict>"));
  ASSERT_TRUE(bundle.infoDictionary().has_value());
  EXPECT_EQ(bundle.infoDictionary()->value("CFBundleVersion"), QVariant(QString("41")));
}

}  // namespace
}  // namespace vidlark::desktop
