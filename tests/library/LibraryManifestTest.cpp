/*
 * Tests `LibraryManifest` encoding and decoding and the id string helpers. `smallLibrary` builds a
 * manifest whose three items and one folder cover an image, a video with a poster and folder, and
 * a video referenced by path with an empty file name. The tests pin the exact encoded bytes, then
 * check round-tripping, the decoding of any key order and of the older bare-array form, per-key
 * validation of items, failures of whole documents, and strict upper-case id strings.
 */
#include <gtest/gtest.h>

#include "library/LibraryManifest.h"

namespace vidlark::library {
namespace {

const QUuid kImageID = QUuid::fromString(QStringLiteral("1f0e4c8a-2b3d-4e5f-8a9b-0c1d2e3f4a5b"));
// Written in capitals, unlike the first, so both cases are shown to parse.
const QUuid kVideoID = QUuid::fromString(QStringLiteral("2A0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B"));
const QUuid kReferencedID = QUuid::fromString(QStringLiteral("3a0e4c8a-2b3d-4e5f-8a9b-0c1d2e3f4a5b"));
const QUuid kFolderID = QUuid::fromString(QStringLiteral("4a0e4c8a-2b3d-4e5f-8a9b-0c1d2e3f4a5b"));

LibraryManifest smallLibrary() {
  LibraryManifest manifest;
  // The display name holds a quote, a slash and a non-ASCII letter, so the expected bytes check
  // all three escapes.
  manifest.items.push_back({kImageID, QStringLiteral("1F0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B.png"),
                            QStringLiteral("Logo \"new\"/ü"), OverlayLibraryItemKind::image, std::nullopt, std::nullopt,
                            std::nullopt});
  manifest.items.push_back({kVideoID, QStringLiteral("2A0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B.MP4"),
                            QStringLiteral("Intro"), OverlayLibraryItemKind::video,
                            QStringLiteral("2A0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B-poster.jpg"), std::nullopt,
                            kFolderID});
  manifest.items.push_back({kReferencedID, QString(), QStringLiteral("Talk"), OverlayLibraryItemKind::video,
                            std::nullopt, QStringLiteral("/media/talk.mov"), std::nullopt});
  // A tab in the folder name checks control-character escaping.
  manifest.folders.push_back({kFolderID, QStringLiteral("Show\ttwo")});
  return manifest;
}

TEST(LibraryManifestTest, EncodesTheExactBytesInKeyOrder) {
  // Keys come in a fixed order, and optional keys appear only when set. Ids are written in
  // capitals, `/` becomes `\/`, ü stays raw UTF-8 and a tab becomes `\t`. Items come before
  // folders.
  const QByteArray expected =
      "{\"items\":["
      "{\"id\":\"1F0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B\",\"fileName\":\"1F0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B.png\","
      "\"displayName\":\"Logo \\\"new\\\"\\/\xc3\xbc\",\"kind\":\"image\"},"
      "{\"id\":\"2A0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B\",\"fileName\":\"2A0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B.MP4\","
      "\"displayName\":\"Intro\",\"kind\":\"video\","
      "\"posterFileName\":\"2A0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B-poster.jpg\","
      "\"folderID\":\"4A0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B\"},"
      "{\"id\":\"3A0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B\",\"fileName\":\"\",\"displayName\":\"Talk\",\"kind\":\"video\","
      "\"originalPath\":\"\\/media\\/talk.mov\"}"
      "],\"folders\":[{\"id\":\"4A0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B\",\"name\":\"Show\\ttwo\"}]}";
  EXPECT_EQ(smallLibrary().encode(), expected);
}

TEST(LibraryManifestTest, RoundTripsAndAcceptsAnyKeyOrder) {
  const LibraryManifest manifest = smallLibrary();
  const auto decoded = LibraryManifest::decode(manifest.encode());
  ASSERT_TRUE(decoded.has_value());
  // An object with both lists decodes as the current form.
  EXPECT_EQ(decoded->form, LibraryManifest::Form::current);
  EXPECT_EQ(decoded->manifest, manifest);

  // Unknown keys at either level are ignored and a lower-case id is accepted. An absent
  // `posterFileName` decodes as none.
  const auto reordered = LibraryManifest::decode(
      "{\"folders\":[],\"extra\":1,\"items\":[{\"kind\":\"video\",\"displayName\":\"b\",\"unknown\":[1],"
      "\"fileName\":\"x.mov\",\"id\":\"2a0e4c8a-2b3d-4e5f-8a9b-0c1d2e3f4a5b\"}]}");
  ASSERT_TRUE(reordered.has_value());
  ASSERT_EQ(reordered->manifest.items.size(), 1u);
  EXPECT_EQ(reordered->manifest.items[0].id, kVideoID);
  EXPECT_EQ(reordered->manifest.items[0].kind, OverlayLibraryItemKind::video);
  EXPECT_FALSE(reordered->manifest.items[0].posterFileName.has_value());
}

// A bare array decodes as the older form. Its items have no `kind` and default to image, and it
// has no folders.
TEST(LibraryManifestTest, ReadsTheOlderBareArrayForm) {
  const auto decoded = LibraryManifest::decode(
      "[{\"id\":\"1F0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B\",\"fileName\":\"a.png\",\"displayName\":\"a\"}]");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->form, LibraryManifest::Form::older);
  ASSERT_EQ(decoded->manifest.items.size(), 1u);
  EXPECT_EQ(decoded->manifest.items[0].kind, OverlayLibraryItemKind::image);
  EXPECT_TRUE(decoded->manifest.folders.empty());
}

// Each item object is put into an otherwise valid document; whether the whole document decodes, and as what kind.
TEST(LibraryManifestTest, DecodingRulesPerItemKey) {
  struct Case {
    const char* name;
    const char* item;
    bool decodes;
    OverlayLibraryItemKind kind = OverlayLibraryItemKind::image;
  };
  // Every case shares this id, so only the keys under test differ.
  const QByteArray id = "\"id\":\"1F0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B\"";
  // `kind` may be missing or null (image) or exactly "image" or "video". `fileName` and
  // `displayName` must be strings, while the optional keys may be null. `folderID` must be a UUID.
  // File and poster names must be plain names inside the library folder.
  const Case cases[] = {
      {"kind missing", "\"fileName\":\"a.png\",\"displayName\":\"a\"", true},
      {"kind null", "\"fileName\":\"a.png\",\"displayName\":\"a\",\"kind\":null", true},
      {"kind video", "\"fileName\":\"a.mov\",\"displayName\":\"a\",\"kind\":\"video\"", true,
       OverlayLibraryItemKind::video},
      {"kind audio", "\"fileName\":\"a.png\",\"displayName\":\"a\",\"kind\":\"audio\"", false},
      {"kind in capitals", "\"fileName\":\"a.png\",\"displayName\":\"a\",\"kind\":\"Image\"", false},
      {"kind a number", "\"fileName\":\"a.png\",\"displayName\":\"a\",\"kind\":1", false},
      {"fileName missing", "\"displayName\":\"a\"", false},
      {"fileName null", "\"fileName\":null,\"displayName\":\"a\"", false},
      {"displayName a number", "\"fileName\":\"a.png\",\"displayName\":3", false},
      {"optional keys null",
       "\"fileName\":\"a.png\",\"displayName\":\"a\",\"posterFileName\":null,\"originalPath\":null,\"folderID\":null",
       true},
      {"folderID not a UUID", "\"fileName\":\"a.png\",\"displayName\":\"a\",\"folderID\":\"folder-1\"", false},
      {"posterFileName a number", "\"fileName\":\"a.png\",\"displayName\":\"a\",\"posterFileName\":7", false},
      {"fileName climbs out", "\"fileName\":\"../x\",\"displayName\":\"a\"", false},
      {"fileName is a path", "\"fileName\":\"sub/x.png\",\"displayName\":\"a\"", false},
      {"fileName is dot-dot", "\"fileName\":\"..\",\"displayName\":\"a\"", false},
      {"poster climbs out",
       "\"fileName\":\"a.mov\",\"displayName\":\"a\",\"kind\":\"video\",\"posterFileName\":\"../p.jpg\"", false},
      {"absolute fileName", "\"fileName\":\"/etc/passwd\",\"displayName\":\"a\"", false},
  };
  for (const Case& c : cases) {
    const QByteArray document = "{\"items\":[{" + id + "," + c.item + "}],\"folders\":[]}";
    const auto decoded = LibraryManifest::decode(document);
    EXPECT_EQ(decoded.has_value(), c.decodes) << c.name;
    // The kind is compared only when the case expects decoding and it happened.
    if (decoded && c.decodes) {
      EXPECT_EQ(decoded->manifest.items.at(0).kind, c.kind) << c.name;
    }
  }
}

TEST(LibraryManifestTest, DocumentsThatFailAsAWhole) {
  // The object form fails without both lists or with a null list. It also fails with a nameless
  // folder, a braced UUID or a bad item id. A bare array fails when any item is invalid, so one
  // bad entry loses the whole document.
  const char* documents[] = {
      "",
      "not json",
      "{\"items\":[]}",  // the object form needs both lists; the older form is an array
      "{\"folders\":[]}",
      "{\"items\":null,\"folders\":[]}",
      "{\"items\":[],\"folders\":[{\"id\":\"4A0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B\"}]}",
      "{\"items\":[],\"folders\":[{\"id\":\"{4A0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B}\",\"name\":\"x\"}]}",
      "{\"items\":[{\"id\":\"not-a-uuid\",\"fileName\":\"a\",\"displayName\":\"a\"}],\"folders\":[]}",
      "[{\"id\":\"1F0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B\",\"fileName\":\"a\",\"displayName\":\"a\"},{}]",
      "\"items\"",
  };
  for (const char* document : documents) {
    EXPECT_FALSE(LibraryManifest::decode(document).has_value()) << document;
  }
}

TEST(LibraryManifestTest, IdentifierStringsAreUpperCaseAndStrict) {
  // Ids are written in capitals with hyphens.
  EXPECT_EQ(idString(kImageID), QStringLiteral("1F0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B"));
  EXPECT_EQ(parseIdString(QStringLiteral("1f0e4c8a-2b3d-4e5f-8a9b-0c1d2e3f4a5b")), kImageID);
  // Parsing accepts lower case but needs the hyphens. A non-hex letter fails, as does leading
  // space with a digit short.
  EXPECT_FALSE(parseIdString(QStringLiteral("1f0e4c8a2b3d4e5f8a9b0c1d2e3f4a5b")).has_value());
  EXPECT_FALSE(parseIdString(QStringLiteral("1f0e4c8a-2b3d-4e5f-8a9b-0c1d2e3f4a5g")).has_value());
  EXPECT_FALSE(parseIdString(QStringLiteral(" 1f0e4c8a-2b3d-4e5f-8a9b-0c1d2e3f4a5")).has_value());
}

}  // namespace
}  // namespace vidlark::library
