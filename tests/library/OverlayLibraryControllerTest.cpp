#include <gtest/gtest.h>

#include <QSignalSpy>

#include "library/LibraryMessages.h"
#include "overlay/OverlayController.h"
#include "playback/VideoPlaybackService.h"
#include "settings/SharedSettings.h"
#include "tests/library/LibraryTestSupport.h"
#include "tests/support/TestClip.h"

namespace vidlark::library {
namespace {

using namespace testing;

class OverlayLibraryControllerTest : public LibraryFixture {
 protected:
  // A library on disk with the given entries (their image files written) and folders, loaded.
  void seed(const std::vector<OverlayLibraryItem>& items, const std::vector<OverlayFolder>& folders = {}) {
    for (const OverlayLibraryItem& item : items) {
      writeAll(inLibrary(item.fileName),
               item.kind == OverlayLibraryItemKind::image ? encoded(picture(8, 8), "png") : QByteArray("video bytes"));
      if (item.posterFileName) {
        writeAll(inLibrary(*item.posterFileName), encoded(picture(16, 9), "jpeg"));
      }
    }
    writeAll(manifestPath(), LibraryManifest{items, folders}.encode());
    controller().load();
  }

  std::vector<QString> names() {
    std::vector<QString> result;
    for (const auto& item : controller().items()) {
      result.push_back(item.displayName);
    }
    return result;
  }

  LibraryManifest onDisk() const {
    const auto decoded = LibraryManifest::decode(readAll(manifestPath()));
    EXPECT_TRUE(decoded.has_value());
    return decoded ? decoded->manifest : LibraryManifest{};
  }
};

TEST_F(OverlayLibraryControllerTest, LoadAndSaveKeepTheManifestByteForByte) {
  const OverlayFolder folder{QUuid::createUuid(), QStringLiteral("Show")};
  const std::vector<OverlayLibraryItem> items{imageItem(QStringLiteral("Logo")),
                                              imageItem(QStringLiteral("Map"), folder.id),
                                              videoItem(QStringLiteral("Intro"))};
  seed(items, {folder});
  const QByteArray written = LibraryManifest{items, {folder}}.encode();
  EXPECT_EQ(readAll(manifestPath()), written);
  EXPECT_EQ(controller().items(), items);
  EXPECT_EQ(controller().folders(), std::vector<OverlayFolder>{folder});
  EXPECT_EQ(controller().selectedID(), items.front().id);

  relaunch();
  controller().load();
  controller().save();
  EXPECT_EQ(readAll(manifestPath()), written);
}

TEST_F(OverlayLibraryControllerTest, FirstStartWritesAnEmptyManifestAndSelectsNothing) {
  controller().load();
  EXPECT_EQ(readAll(manifestPath()), "{\"items\":[],\"folders\":[]}");
  EXPECT_FALSE(controller().selectedID().has_value());
  EXPECT_FALSE(controller().lastError().has_value());
}

TEST_F(OverlayLibraryControllerTest, TheOlderFormIsReadAndRewrittenAsAnObject) {
  const OverlayLibraryItem item = imageItem(QStringLiteral("Old"));
  QByteArray older = LibraryManifest{{item}, {}}.encode();
  older = older.mid(older.indexOf('['), older.indexOf(']') - older.indexOf('[') + 1);
  ASSERT_TRUE(older.startsWith('[') && older.endsWith(']'));
  writeAll(manifestPath(), older);
  controller().load();
  EXPECT_EQ(controller().items(), (std::vector<OverlayLibraryItem>{item}));
  EXPECT_EQ(readAll(manifestPath()), (LibraryManifest{{item}, {}}.encode()));
}

TEST_F(OverlayLibraryControllerTest, LoadRepairsFoldersAndPosterNames) {
  OverlayLibraryItem orphan = imageItem(QStringLiteral("Orphan"), QUuid::createUuid());
  OverlayLibraryItem video = videoItem(QStringLiteral("Clip"));
  video.posterFileName.reset();
  writeAll(manifestPath(), LibraryManifest{{orphan, video}, {}}.encode());
  // The poster that the repaired name points at exists already, so no poster job is needed.
  writeAll(inLibrary(idString(video.id) + QStringLiteral("-poster.jpg")), encoded(picture(16, 9), "jpeg"));
  controller().load();
  EXPECT_FALSE(controller().items()[0].folderID.has_value());
  EXPECT_EQ(controller().items()[1].posterFileName, idString(video.id) + QStringLiteral("-poster.jpg"));
  const LibraryManifest stored = onDisk();
  EXPECT_FALSE(stored.items[0].folderID.has_value());
  EXPECT_EQ(stored.items[1].posterFileName, controller().items()[1].posterFileName);
  EXPECT_FALSE(readAll(manifestPath()).contains("folderID"));
}

TEST_F(OverlayLibraryControllerTest, ACorruptManifestIsSetAsideAndReported) {
  const QByteArray corrupt = "{\"items\":[{\"id\":\"1F0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B\",\"kind\":\"audio\"";
  writeAll(manifestPath(), corrupt);
  controller().load();
  EXPECT_TRUE(controller().items().empty());
  ASSERT_TRUE(controller().lastError().has_value());
  EXPECT_TRUE(controller().lastError()->startsWith(QStringLiteral("The library list couldn't be read")));

  const QStringList aside = QDir(libraryDir()).entryList({QStringLiteral("manifest-unreadable-*.json")});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_TRUE(controller().lastError()->contains(aside.front()));
  EXPECT_EQ(readAll(inLibrary(aside.front())), corrupt);
  // Not overwritten by load(), and a later change writes a new list beside the kept one.
  EXPECT_FALSE(QFileInfo::exists(manifestPath()));
  controller().setFolders({{QUuid::createUuid(), QStringLiteral("New Folder")}});
  controller().save();
  EXPECT_EQ(onDisk().folders.size(), 1u);
  EXPECT_EQ(readAll(inLibrary(aside.front())), corrupt);
}

TEST_F(OverlayLibraryControllerTest, NamesThatClimbOutOfTheLibraryAreRefused) {
  const QString outside = root() + QStringLiteral("/x");
  writeAll(outside, "keep me");
  writeAll(root() + QStringLiteral("/p.jpg"), "keep me too");
  const QByteArray edited =
      "{\"items\":["
      "{\"id\":\"1F0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B\",\"fileName\":\"../"
      "x\",\"displayName\":\"x\",\"kind\":\"image\"},"
      "{\"id\":\"2F0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B\",\"fileName\":\"v.mov\",\"displayName\":\"v\",\"kind\":"
      "\"video\","
      "\"posterFileName\":\"../p.jpg\"}],\"folders\":[]}";
  writeAll(manifestPath(), edited);
  controller().load();
  EXPECT_TRUE(controller().items().empty());
  EXPECT_TRUE(controller().lastError().has_value());
  controller().resetAll();
  settle();
  EXPECT_EQ(readAll(outside), "keep me");
  EXPECT_EQ(readAll(root() + QStringLiteral("/p.jpg")), "keep me too");
}

TEST_F(OverlayLibraryControllerTest, AFailedSaveIsReportedAndNeverLostByALaterLoad) {
  seed({imageItem(QStringLiteral("One")), imageItem(QStringLiteral("Two"))});
  // Something in the manifest's way makes the next writes fail.
  QFile::remove(manifestPath());
  ASSERT_TRUE(QDir().mkpath(manifestPath() + QStringLiteral("/blocker")));

  const QUuid first = controller().items()[0].id;
  controller().renameItem(first, QStringLiteral("Renamed"));
  ASSERT_TRUE(controller().lastError().has_value());
  EXPECT_TRUE(controller().lastError()->startsWith(QStringLiteral("Couldn't save the library: ")));

  controller().load();  // the window comes on screen again
  EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("Renamed"), QStringLiteral("Two")}));
  EXPECT_TRUE(QFileInfo(manifestPath()).isDir());

  ASSERT_TRUE(QDir(manifestPath()).removeRecursively());
  controller().load();
  EXPECT_FALSE(controller().lastError().has_value());
  EXPECT_EQ(onDisk().items.at(0).displayName, QStringLiteral("Renamed"));
}

TEST_F(OverlayLibraryControllerTest, SelectionHandOff) {
  const OverlayLibraryItem image = imageItem(QStringLiteral("Logo"));
  const OverlayLibraryItem video = videoItem(QStringLiteral("Intro"));
  seed({image, video});
  test::TestClip clip;
  clip.withAudio = false;
  ASSERT_NO_FATAL_FAILURE(test::writeTestClip(inLibrary(video.fileName).toStdString(), clip));
  const auto container = tempPath() / "container";
  std::filesystem::create_directories(container);
  const QString overlayPNG = QString::fromStdString((container / "overlay.png").string());
  OverlayController overlay(container, SharedSettings(std::make_shared<settings::SettingsStore>()));
  VideoPlaybackService player(SharedSettings(std::make_shared<settings::SettingsStore>()), media::AudioOutput::silent);
  const auto settleOverlay = [&overlay] {
    bool idle = false;
    overlay.whenIdle([&idle] { idle = true; });
    ASSERT_TRUE(test::waitUntil([&] { return idle; }));
  };

  struct Case {
    const char* name;
    std::optional<QUuid> selection;
    std::optional<QUrl> loadedVideo;
    bool overlayFile;
    QString title;
  };
  const Case cases[] = {
      {"image", image.id, std::nullopt, true, QString()},
      {"video", video.id, QUrl::fromLocalFile(inLibrary(video.fileName)), false, QStringLiteral("Intro")},
      {"image again", image.id, std::nullopt, true, QString()},
      {"video again", video.id, QUrl::fromLocalFile(inLibrary(video.fileName)), false, QStringLiteral("Intro")},
      {"none", std::nullopt, std::nullopt, false, QString()},
      {"an id that names nothing", QUuid::createUuid(), std::nullopt, false, QString()},
  };
  for (const Case& c : cases) {
    videoTitle.reset();
    controller().setSelectedID(c.selection);
    controller().applySelection(overlay, player);
    if (c.overlayFile) {
      ASSERT_TRUE(test::waitUntil([&] { return !overlay.overlayImage().isNull(); })) << c.name;
    }
    settleOverlay();
    EXPECT_EQ(player.loadedURL(), c.loadedVideo) << c.name;
    EXPECT_FALSE(player.isPlaying()) << c.name;  // loading never starts playback
    EXPECT_EQ(QFileInfo::exists(overlayPNG), c.overlayFile) << c.name;
    EXPECT_EQ(overlay.overlayImage().isNull(), !c.overlayFile) << c.name;
    EXPECT_EQ(videoTitle, c.title) << c.name;
  }
  // The hand-off changes nothing of the library itself.
  EXPECT_EQ(controller().items().size(), 2u);
}

TEST_F(OverlayLibraryControllerTest, MoveItemPlacesBeforeTheTargetOrAtTheEnd) {
  seed({imageItem(QStringLiteral("A")), imageItem(QStringLiteral("B")), imageItem(QStringLiteral("C")),
        imageItem(QStringLiteral("D"))});
  const auto id = [this](int i) { return controller().items()[static_cast<std::size_t>(i)].id; };
  const QUuid folder = QUuid::createUuid();

  controller().moveItem(id(0), id(3), std::nullopt);  // A before D
  EXPECT_EQ(names(), (std::vector<QString>{"B", "C", "A", "D"}));
  controller().moveItem(id(0), id(0), std::nullopt);  // target is itself: to the end
  EXPECT_EQ(names(), (std::vector<QString>{"C", "A", "D", "B"}));
  controller().moveItem(id(0), std::nullopt, folder);  // no target, into a folder: the very end, filed
  EXPECT_EQ(names(), (std::vector<QString>{"A", "D", "B", "C"}));
  EXPECT_EQ(controller().items()[3].folderID, folder);
  EXPECT_EQ(onDisk().items.at(3).folderID, folder);

  const QByteArray before = readAll(manifestPath());
  QFile::remove(manifestPath());
  controller().moveItem(QUuid::createUuid(), id(0), std::nullopt);  // names nothing: nothing written
  EXPECT_FALSE(QFileInfo::exists(manifestPath()));
  EXPECT_EQ(names(), (std::vector<QString>{"A", "D", "B", "C"}));
  writeAll(manifestPath(), before);
}

TEST_F(OverlayLibraryControllerTest, FilingRenamingAndFolders) {
  const OverlayFolder folder{QUuid::createUuid(), QStringLiteral("Show")};
  seed({imageItem(QStringLiteral("A")), videoItem(QStringLiteral("V")), imageItem(QStringLiteral("B"))}, {folder});
  const auto items = controller().items();

  controller().setFolder(folder.id, items[2].id);
  controller().setFolder(folder.id, items[0].id);
  EXPECT_EQ(names(), (std::vector<QString>{"A", "V", "B"}));  // filing keeps the order
  ASSERT_EQ(controller().itemsInFolder(folder.id).size(), 2u);
  EXPECT_EQ(controller().itemsInFolder(folder.id)[0].displayName, "A");
  ASSERT_EQ(controller().itemsInFolder(std::nullopt).size(), 1u);
  EXPECT_EQ(controller().itemsInFolder(std::nullopt)[0].displayName, "V");

  // Renaming stores the name as given; only the selected video's rename reaches the shared title.
  controller().setSelectedID(items[0].id);
  controller().renameItem(items[0].id, QStringLiteral("   "));
  EXPECT_EQ(controller().items()[0].displayName, QStringLiteral("   "));
  EXPECT_FALSE(videoTitle.has_value());
  controller().renameItem(items[1].id, QStringLiteral("Not selected"));
  EXPECT_FALSE(videoTitle.has_value());
  controller().setSelectedID(items[1].id);
  controller().renameItem(items[1].id, QStringLiteral("Opening"));
  EXPECT_EQ(videoTitle, QStringLiteral("Opening"));
  EXPECT_EQ(onDisk().items.at(1).displayName, QStringLiteral("Opening"));

  controller().renameFolder(folder.id, QStringLiteral(" \n "));
  EXPECT_EQ(controller().folders()[0].name, QStringLiteral("Show"));
  controller().renameFolder(folder.id, QStringLiteral("  Second show\n"));
  EXPECT_EQ(controller().folders()[0].name, QStringLiteral("Second show"));

  controller().deleteFolder(folder.id);
  EXPECT_TRUE(controller().folders().empty());
  EXPECT_EQ(names(), (std::vector<QString>{"   ", "Opening", "B"}));
  EXPECT_EQ(controller().itemsInFolder(std::nullopt).size(), 3u);
  EXPECT_TRUE(onDisk().folders.empty());
}

TEST_F(OverlayLibraryControllerTest, TheVideoTitleGoesToTheSharedSuite) {
  const OverlayLibraryItem video = videoItem(QStringLiteral("Intro"));
  writeAll(manifestPath(), LibraryManifest{{video}, {}}.encode());
  OverlayLibraryController::Options plain;
  plain.libraryDirectory = libraryDir();
  OverlayLibraryController library(plain);
  library.load();
  ASSERT_EQ(library.selectedID(), video.id);
  library.renameItem(video.id, QStringLiteral("Opening"));
  EXPECT_EQ(SharedSettings().lowerThirdVideoTitleText(), QStringLiteral("Opening"));
}

TEST_F(OverlayLibraryControllerTest, DeletingMovesTheSelectionAndRemovesTheFiles) {
  seed({imageItem(QStringLiteral("A")), videoItem(QStringLiteral("V")), imageItem(QStringLiteral("B"))});
  const auto items = controller().items();
  controller().setSelectedID(items[2].id);

  controller().deleteItem(items[1]);  // not selected: the selection stays
  EXPECT_EQ(controller().selectedID(), items[2].id);
  EXPECT_FALSE(QFileInfo::exists(inLibrary(items[1].fileName)));
  EXPECT_FALSE(QFileInfo::exists(inLibrary(*items[1].posterFileName)));

  controller().deleteItem(items[2]);  // selected: the first remaining entry
  EXPECT_EQ(controller().selectedID(), items[0].id);
  controller().deleteItem(items[0]);  // the only one: no selection
  EXPECT_FALSE(controller().selectedID().has_value());
  EXPECT_TRUE(onDisk().items.empty());
  EXPECT_EQ(QDir(libraryDir()).entryList(QDir::Files), QStringList{QStringLiteral("manifest.json")});
}

TEST_F(OverlayLibraryControllerTest, ResetAllReportsWhatItCouldNotRemove) {
  OverlayLibraryItem stuck = imageItem(QStringLiteral("Stuck"));
  OverlayLibraryItem referenced = videoItem(QStringLiteral("Referenced"));
  const QString outsideVideo = source(QStringLiteral("talk.mov"), "talk");
  referenced.fileName.clear();
  referenced.originalPath = outsideVideo;
  seed({imageItem(QStringLiteral("A")), stuck, videoItem(QStringLiteral("V")), referenced},
       {{QUuid::createUuid(), QStringLiteral("F")}});
  // A name that cannot be removed as a file: a folder with something in it.
  QFile::remove(inLibrary(stuck.fileName));
  writeAll(inLibrary(stuck.fileName) + QStringLiteral("/inside"), "x");
  controller().setLastError(std::nullopt);

  controller().resetAll();
  EXPECT_TRUE(controller().items().empty());
  EXPECT_TRUE(controller().folders().empty());
  EXPECT_FALSE(controller().selectedID().has_value());
  EXPECT_EQ(controller().lastError(), messages::resetLeftFiles({stuck.fileName}));
  EXPECT_EQ(readAll(manifestPath()), "{\"items\":[],\"folders\":[]}");
  EXPECT_EQ(readAll(outsideVideo), "talk");
  // Only the referenced video's poster (kept by design), the stuck name and the manifest are left.
  QStringList left = QDir(libraryDir()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  left.sort();
  QStringList expected{QStringLiteral("manifest.json"), stuck.fileName, *referenced.posterFileName};
  expected.sort();
  EXPECT_EQ(left, expected);

  // A later reset that removes everything reports nothing, whatever message stood before it.
  seed({imageItem(QStringLiteral("B"))});
  controller().setLastError(QStringLiteral("an earlier import message"));
  controller().resetAll();
  EXPECT_EQ(controller().lastError(), std::nullopt);
}

}  // namespace
}  // namespace vidlark::library
