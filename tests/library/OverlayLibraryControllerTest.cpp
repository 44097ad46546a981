/*
 * Tests for OverlayLibraryController that check both its in-memory lists and the manifest it
 * writes in the temporary Library folder. Each test seeds files and a manifest on disk and calls
 * load(). It then drives renames, moves, filing, deletion, reset or selection, and reads the file
 * back through onDisk() to see what was saved. Failed saves are provoked by putting a folder where
 * the manifest belongs. The selection tests wire real OverlayController and VideoPlaybackService
 * objects and poll until their asynchronous work finishes, while OverlayLibraryFoldersTest adds a
 * fixed four-folder library for folder creation and reordering.
 */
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
    // Image entries get a real PNG and other kinds get placeholder bytes; posters are real JPEGs,
    // so load() finds every referenced file present.
    for (const OverlayLibraryItem& item : items) {
      writeAll(inLibrary(item.fileName),
               item.kind == OverlayLibraryItemKind::image ? encoded(picture(8, 8), "png") : QByteArray("video bytes"));
      if (item.posterFileName) {
        writeAll(inLibrary(*item.posterFileName), encoded(picture(16, 9), "jpeg"));
      }
    }
    // The manifest is written before load(), so the controller reads exactly this list.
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

  // A decode failure is recorded as a test failure but still returns an empty manifest, so the
  // calling test keeps running and reports its own mismatches too.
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
  // Encoding the same lists again gives the reference bytes. Seed wrote exactly these, so equality
  // shows that load() left the file as it was.
  const QByteArray written = LibraryManifest{items, {folder}}.encode();
  EXPECT_EQ(readAll(manifestPath()), written);
  EXPECT_EQ(controller().items(), items);
  EXPECT_EQ(controller().folders(), std::vector<OverlayFolder>{folder});
  // After load, the first entry is selected.
  EXPECT_EQ(controller().selectedID(), items.front().id);

  // A fresh controller that loads and then saves unchanged data must reproduce the file byte for
  // byte.
  relaunch();
  controller().load();
  controller().save();
  EXPECT_EQ(readAll(manifestPath()), written);
}

TEST_F(OverlayLibraryControllerTest, FirstStartWritesAnEmptyManifestAndSelectsNothing) {
  controller().load();
  // With no manifest present, load() writes the empty object form.
  EXPECT_EQ(readAll(manifestPath()), "{\"items\":[],\"folders\":[]}");
  EXPECT_FALSE(controller().selectedID().has_value());
  EXPECT_FALSE(controller().lastError().has_value());
}

TEST_F(OverlayLibraryControllerTest, TheOlderFormIsReadAndRewrittenAsAnObject) {
  const OverlayLibraryItem item = imageItem(QStringLiteral("Old"));
  QByteArray older = LibraryManifest{{item}, {}}.encode();
  // Keeps the text from the first '[' through the first ']', which is the bare items array of the
  // older top-level form. mid takes a length, hence the +1 that includes the closing bracket.
  older = older.mid(older.indexOf('['), older.indexOf(']') - older.indexOf('[') + 1);
  ASSERT_TRUE(older.startsWith('[') && older.endsWith(']'));
  writeAll(manifestPath(), older);
  controller().load();
  EXPECT_EQ(controller().items(), (std::vector<OverlayLibraryItem>{item}));
  // Loading the older form rewrites the file in the current object form.
  EXPECT_EQ(readAll(manifestPath()), (LibraryManifest{{item}, {}}.encode()));
}

TEST_F(OverlayLibraryControllerTest, LoadRepairsFoldersAndPosterNames) {
  // Filed under a folder id that is not in the folder list, so load() has to clear it.
  OverlayLibraryItem orphan = imageItem(QStringLiteral("Orphan"), QUuid::createUuid());
  OverlayLibraryItem video = videoItem(QStringLiteral("Clip"));
  // The video loses its poster name; load() is expected to restore it as id-poster.jpg.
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
  // An unset folder leaves no folderID key at all in the written JSON.
  EXPECT_FALSE(readAll(manifestPath()).contains("folderID"));
}

TEST_F(OverlayLibraryControllerTest, ACorruptManifestIsSetAsideAndReported) {
  // Truncated JSON that cannot be parsed.
  const QByteArray corrupt = "{\"items\":[{\"id\":\"1F0E4C8A-2B3D-4E5F-8A9B-0C1D2E3F4A5B\",\"kind\":\"audio\"";
  writeAll(manifestPath(), corrupt);
  controller().load();
  EXPECT_TRUE(controller().items().empty());
  ASSERT_TRUE(controller().lastError().has_value());
  EXPECT_TRUE(controller().lastError()->startsWith(QStringLiteral("The library list couldn't be read")));

  // The unreadable file is moved aside exactly once under a manifest-unreadable-*.json name, and
  // the error names that file.
  const QStringList aside = QDir(libraryDir()).entryList({QStringLiteral("manifest-unreadable-*.json")});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_TRUE(controller().lastError()->contains(aside.front()));
  EXPECT_EQ(readAll(inLibrary(aside.front())), corrupt);
  // Not overwritten by load(), and a later change writes a new list beside the kept one.
  EXPECT_FALSE(QFileInfo::exists(manifestPath()));
  // setFolders is followed here by an explicit save(); the new file then holds one folder.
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
  // Both entries are refused, not just the offending names, and load() reports an error.
  EXPECT_TRUE(controller().items().empty());
  EXPECT_TRUE(controller().lastError().has_value());
  // resetAll deletes library files, and the checks below show that it touched neither file outside
  // the folder.
  controller().resetAll();
  settle();
  EXPECT_EQ(readAll(outside), "keep me");
  EXPECT_EQ(readAll(root() + QStringLiteral("/p.jpg")), "keep me too");
}

TEST_F(OverlayLibraryControllerTest, AFailedSaveIsReportedAndNeverLostByALaterLoad) {
  seed({imageItem(QStringLiteral("One")), imageItem(QStringLiteral("Two"))});
  // Something in the manifest's way makes the next writes fail.
  QFile::remove(manifestPath());
  // A non-empty directory at manifest.json makes every write to that path fail until it is
  // removed.
  ASSERT_TRUE(QDir().mkpath(manifestPath() + QStringLiteral("/blocker")));

  const QUuid first = controller().items()[0].id;
  // The rename still applies in memory; only its save fails, and the message says so.
  controller().renameItem(first, QStringLiteral("Renamed"));
  ASSERT_TRUE(controller().lastError().has_value());
  EXPECT_TRUE(controller().lastError()->startsWith(QStringLiteral("Couldn't save the library: ")));

  controller().load();  // the window comes on screen again
  // load() kept the unsaved rename rather than reading the blocked path.
  EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("Renamed"), QStringLiteral("Two")}));
  EXPECT_TRUE(QFileInfo(manifestPath()).isDir());

  // Once the path is free, load() writes the pending lists and clears the error.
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
  // A real clip written over the placeholder bytes, so the player can open the video entry.
  ASSERT_NO_FATAL_FAILURE(test::writeTestClip(inLibrary(video.fileName).toStdString(), clip));
  const auto container = tempPath() / "container";
  std::filesystem::create_directories(container);
  const QString overlayPNG = QString::fromStdString((container / "overlay.png").string());
  OverlayController overlay(container, SharedSettings(std::make_shared<settings::SettingsStore>()));
  VideoPlaybackService player(SharedSettings(std::make_shared<settings::SettingsStore>()), media::AudioOutput::silent);
  // Waits until the overlay has finished its queued work, so the file and image checks see the
  // final state of a case.
  const auto settleOverlay = [&overlay] {
    bool idle = false;
    overlay.whenIdle([&idle] { idle = true; });
    ASSERT_TRUE(test::waitUntil([&] { return idle; }));
  };

  // Each case names a selection and its expected effects: the video the player holds, whether
  // overlay.png exists and an overlay image is shown, and the title sent out.
  struct Case {
    const char* name;
    std::optional<QUuid> selection;
    std::optional<QUrl> loadedVideo;
    bool overlayFile;
    QString title;
  };
  // Cases run in sequence on the same overlay and player, so each checks the switch from the
  // previous state. Image to video removes the overlay file, video to image unloads the video, and
  // an empty or unknown selection clears both.
  const Case cases[] = {
      {"image", image.id, std::nullopt, true, QString()},
      {"video", video.id, QUrl::fromLocalFile(inLibrary(video.fileName)), false, QStringLiteral("Intro")},
      {"image again", image.id, std::nullopt, true, QString()},
      {"video again", video.id, QUrl::fromLocalFile(inLibrary(video.fileName)), false, QStringLiteral("Intro")},
      {"none", std::nullopt, std::nullopt, false, QString()},
      {"an id that names nothing", QUuid::createUuid(), std::nullopt, false, QString()},
  };
  for (const Case& c : cases) {
    // Cleared each round. Every case then expects setVideoTitle to have been called, with an empty
    // title when no video is selected, because an unset optional does not equal QString().
    videoTitle.reset();
    controller().setSelectedID(c.selection);
    controller().applySelection(overlay, player);
    if (c.overlayFile) {
      // The image is applied asynchronously, so the test waits for it before the idle check.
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

TEST_F(OverlayLibraryControllerTest, AnImageThatCannotBeShownIsNamedAsTheSidebarShowsIt) {
  const OverlayLibraryItem missing = imageItem(QStringLiteral("Stage Logo"));
  const OverlayLibraryItem broken = imageItem(QStringLiteral("Backdrop"));
  seed({missing, broken});
  // One entry loses its file, and the other has its file replaced by bytes that are not an image.
  QFile::remove(inLibrary(missing.fileName));
  writeAll(inLibrary(broken.fileName), "not a picture");
  const auto container = tempPath() / "container";
  std::filesystem::create_directories(container);
  OverlayController overlay(container, SharedSettings(std::make_shared<settings::SettingsStore>()));
  VideoPlaybackService player(SharedSettings(std::make_shared<settings::SettingsStore>()), media::AudioOutput::silent);
  const struct {
    const OverlayLibraryItem& item;
    const char* error;
  } cases[] = {{missing, "Could not read Stage Logo"}, {broken, "Backdrop isn't a readable image"}};
  for (const auto& c : cases) {
    controller().setSelectedID(c.item.id);
    controller().applySelection(overlay, player);
    // The overlay reports asynchronously; on timeout, the failure output shows the error it held
    // instead.
    ASSERT_TRUE(test::waitUntil([&] { return overlay.lastError() == QString::fromUtf8(c.error); }))
        << overlay.lastError().value_or(QString()).toStdString();
    // Messages use the display name, never the id-based file name.
    EXPECT_FALSE(overlay.lastError()->contains(idString(c.item.id)));
  }
}

TEST_F(OverlayLibraryControllerTest, MoveItemPlacesBeforeTheTargetOrAtTheEnd) {
  seed({imageItem(QStringLiteral("A")), imageItem(QStringLiteral("B")), imageItem(QStringLiteral("C")),
        imageItem(QStringLiteral("D"))});
  // Reads the current order on each call, so id(i) is whoever sits at position i after the
  // previous move.
  const auto id = [this](int i) { return controller().items()[static_cast<std::size_t>(i)].id; };
  const QUuid folder = QUuid::createUuid();

  // A leaves position 0 and lands just before D, giving B C A D.
  controller().moveItem(id(0), id(3), std::nullopt);  // A before D
  EXPECT_EQ(names(), (std::vector<QString>{"B", "C", "A", "D"}));
  // id(0) is now B, and a target equal to the item sends it to the end, giving C A D B.
  controller().moveItem(id(0), id(0), std::nullopt);  // target is itself: to the end
  EXPECT_EQ(names(), (std::vector<QString>{"C", "A", "D", "B"}));
  controller().moveItem(id(0), std::nullopt, folder);  // no target, into a folder: the very end, filed
  EXPECT_EQ(names(), (std::vector<QString>{"A", "D", "B", "C"}));
  // id(0) was C. It lands last and carries the folder in memory and on disk, although that folder
  // is not in the folder list.
  EXPECT_EQ(controller().items()[3].folderID, folder);
  EXPECT_EQ(onDisk().items.at(3).folderID, folder);

  const QByteArray before = readAll(manifestPath());
  // With the manifest removed first, any save would recreate the file, so its absence proves that
  // nothing was written.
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

  // B is filed first and A second, yet A is listed first in the folder, because itemsInFolder
  // follows library order.
  controller().setFolder(folder.id, items[2].id);
  controller().setFolder(folder.id, items[0].id);
  EXPECT_EQ(names(), (std::vector<QString>{"A", "V", "B"}));  // filing keeps the order
  ASSERT_EQ(controller().itemsInFolder(folder.id).size(), 2u);
  EXPECT_EQ(controller().itemsInFolder(folder.id)[0].displayName, "A");
  ASSERT_EQ(controller().itemsInFolder(std::nullopt).size(), 1u);
  EXPECT_EQ(controller().itemsInFolder(std::nullopt)[0].displayName, "V");

  // Renaming stores the name as given; only the selected video's rename reaches the shared title.
  controller().setSelectedID(items[0].id);
  // Item 0 is an image, so even while selected its rename sends no title.
  controller().renameItem(items[0].id, QStringLiteral("   "));
  EXPECT_EQ(controller().items()[0].displayName, QStringLiteral("   "));
  EXPECT_FALSE(videoTitle.has_value());
  // Renaming a video that is not selected sends no title either.
  controller().renameItem(items[1].id, QStringLiteral("Not selected"));
  EXPECT_FALSE(videoTitle.has_value());
  controller().setSelectedID(items[1].id);
  controller().renameItem(items[1].id, QStringLiteral("Opening"));
  EXPECT_EQ(videoTitle, QStringLiteral("Opening"));
  EXPECT_EQ(onDisk().items.at(1).displayName, QStringLiteral("Opening"));

  // Folder names are trimmed, and a name that trims to nothing is ignored.
  controller().renameFolder(folder.id, QStringLiteral(" \n "));
  EXPECT_EQ(controller().folders()[0].name, QStringLiteral("Show"));
  controller().renameFolder(folder.id, QStringLiteral("  Second show\n"));
  EXPECT_EQ(controller().folders()[0].name, QStringLiteral("Second show"));

  // Deleting a folder keeps its entries in their places and unfiles them.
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
  // Without a setVideoTitle callback, the selected video's title goes to SharedSettings instead.
  OverlayLibraryController library(plain);
  library.load();
  // load() selected the only entry, so the rename below is of the selected video.
  ASSERT_EQ(library.selectedID(), video.id);
  library.renameItem(video.id, QStringLiteral("Opening"));
  EXPECT_EQ(SharedSettings().lowerThirdVideoTitleText(), QStringLiteral("Opening"));
}

TEST_F(OverlayLibraryControllerTest, DeletingMovesTheSelectionAndRemovesTheFiles) {
  seed({imageItem(QStringLiteral("A")), videoItem(QStringLiteral("V")), imageItem(QStringLiteral("B"))});
  const auto items = controller().items();
  controller().setSelectedID(items[2].id);

  // Both the video's file and its poster are removed.
  controller().deleteItem(items[1]);  // not selected: the selection stays
  EXPECT_EQ(controller().selectedID(), items[2].id);
  EXPECT_FALSE(QFileInfo::exists(inLibrary(items[1].fileName)));
  EXPECT_FALSE(QFileInfo::exists(inLibrary(*items[1].posterFileName)));

  controller().deleteItem(items[2]);  // selected: the first remaining entry
  EXPECT_EQ(controller().selectedID(), items[0].id);
  controller().deleteItem(items[0]);  // the only one: no selection
  EXPECT_FALSE(controller().selectedID().has_value());
  EXPECT_TRUE(onDisk().items.empty());
  // Only the manifest remains as a file in the library folder.
  EXPECT_EQ(QDir(libraryDir()).entryList(QDir::Files), QStringList{QStringLiteral("manifest.json")});
}

TEST_F(OverlayLibraryControllerTest, ResetAllReportsWhatItCouldNotRemove) {
  OverlayLibraryItem stuck = imageItem(QStringLiteral("Stuck"));
  OverlayLibraryItem referenced = videoItem(QStringLiteral("Referenced"));
  const QString outsideVideo = source(QStringLiteral("talk.mov"), "talk");
  // An entry with no library file that points at a file under source. Reset must leave that file
  // alone.
  referenced.fileName.clear();
  referenced.originalPath = outsideVideo;
  seed({imageItem(QStringLiteral("A")), stuck, videoItem(QStringLiteral("V")), referenced},
       {{QUuid::createUuid(), QStringLiteral("F")}});
  // A name that cannot be removed as a file: a folder with something in it.
  QFile::remove(inLibrary(stuck.fileName));
  writeAll(inLibrary(stuck.fileName) + QStringLiteral("/inside"), "x");
  // Clears whatever seed's load() reported, so the message checked after reset comes from reset
  // alone.
  controller().setLastError(std::nullopt);

  controller().resetAll();
  EXPECT_TRUE(controller().items().empty());
  EXPECT_TRUE(controller().folders().empty());
  EXPECT_FALSE(controller().selectedID().has_value());
  // The error lists only the name that could not be removed.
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

// Folder tests: four folders A B C D and two items, one filed in B.
class OverlayLibraryFoldersTest : public OverlayLibraryControllerTest {
 protected:
  void SetUp() override {
    // Runs the base setup first so that the temporary directory exists before seed writes into it.
    OverlayLibraryControllerTest::SetUp();
    for (const char* name : {"A", "B", "C", "D"}) {
      folders.push_back({QUuid::createUuid(), QString::fromLatin1(name)});
    }
    // y is filed in B, the second folder; seed writes and loads both lists.
    items = {imageItem(QStringLiteral("x")), imageItem(QStringLiteral("y"), folders[1].id)};
    seed(items, folders);
  }

  // Joins the names in order, so "ABCD" reads as the four folders unchanged.
  QString folderNames() {
    QString result;
    for (const auto& folder : controller().folders()) {
      result += folder.name;
    }
    return result;
  }
  QString folderNamesOnDisk() const {
    QString result;
    for (const auto& folder : onDisk().folders) {
      result += folder.name;
    }
    return result;
  }
  // Blocks the manifest's place so that every save fails until unblocked.
  void blockSaves() {
    QFile::remove(manifestPath());
    ASSERT_TRUE(QDir().mkpath(manifestPath() + QStringLiteral("/blocker")));
  }
  void unblockSaves() { ASSERT_TRUE(QDir(manifestPath()).removeRecursively()); }

  std::vector<OverlayFolder> folders;
  std::vector<OverlayLibraryItem> items;
};

TEST_F(OverlayLibraryFoldersTest, CreateFolderAppendsANewFolderAndSaves) {
  // Creating a folder without an entry emits foldersChanged only.
  QSignalSpy foldersChanged(&controller(), &OverlayLibraryController::foldersChanged);
  QSignalSpy itemsChanged(&controller(), &OverlayLibraryController::itemsChanged);

  const OverlayFolder made = controller().createFolder();
  EXPECT_EQ(made.name, QStringLiteral("New Folder"));
  EXPECT_FALSE(made.id.isNull());
  EXPECT_EQ(controller().folders().back(), made);
  EXPECT_EQ(folderNamesOnDisk(), QStringLiteral("ABCDNew Folder"));
  EXPECT_EQ(foldersChanged.count(), 1);
  EXPECT_EQ(itemsChanged.count(), 0);
  EXPECT_EQ(controller().items(), items);

  // Names need not be unique; every folder gets its own id.
  const OverlayFolder second = controller().createFolder();
  EXPECT_NE(second.id, made.id);
  EXPECT_EQ(controller().folders().size(), 6u);

  // With an entry: the entry is filed in the new folder (from whatever folder it was in), in its place.
  const OverlayFolder withItem = controller().createFolder(items[1].id);
  EXPECT_EQ(controller().items()[1].id, items[1].id);
  EXPECT_EQ(controller().items()[1].folderID, withItem.id);
  EXPECT_EQ(onDisk().items.at(1).folderID, withItem.id);
  EXPECT_EQ(onDisk().folders.back(), withItem);
  // Filing the entry is the only items change so far.
  EXPECT_EQ(itemsChanged.count(), 1);

  // An id that names no entry still makes the folder and files nothing.
  const auto before = controller().items();
  controller().createFolder(QUuid::createUuid());
  EXPECT_EQ(controller().folders().size(), 8u);
  EXPECT_EQ(controller().items(), before);
  EXPECT_EQ(itemsChanged.count(), 1);
}

TEST_F(OverlayLibraryFoldersTest, MoveFoldersMovesFromPositionsToAPosition) {
  struct Case {
    const char* what;
    QList<int> sources;
    int destination;
    const char* order;  // the folders afterwards; "ABCD" means nothing changed
  };
  // Sources and destination are positions counted before the move. The moved folders keep their
  // relative order and land before the folder at the destination. For example, {0, 2} into 1 lifts
  // A and C and puts them before B, giving A C B D. Destinations are clamped to the list, and
  // sources outside it are dropped.
  const Case cases[] = {
      {"first to the end", {0}, 4, "BCDA"},
      {"last to the front", {3}, 0, "DABC"},
      {"one down, counted before the move", {1}, 3, "ACBD"},
      {"two apart, kept in their order", {0, 2}, 1, "ACBD"},
      {"two apart to the end", {1, 3}, 4, "ACBD"},
      {"sources given out of order", {2, 0}, 4, "BDAC"},
      {"onto its own place", {1}, 1, "ABCD"},
      {"right below itself", {1}, 2, "ABCD"},
      {"a run onto its own place", {0, 1}, 2, "ABCD"},
      {"destination past the end", {0}, 99, "BCDA"},
      {"destination before the start", {3}, -5, "DABC"},
      {"a source past the end", {7}, 0, "ABCD"},
      {"a negative source", {-1}, 2, "ABCD"},
      {"a stray source beside a real one", {7, 0}, 4, "BCDA"},
      {"no sources", {}, 0, "ABCD"},
  };
  for (const Case& c : cases) {
    // Each case starts from ABCD, both in memory and on disk.
    controller().setFolders(folders);
    controller().save();
    QSignalSpy foldersChanged(&controller(), &OverlayLibraryController::foldersChanged);
    // moveFolders should return true exactly when the order changes, and only then save and emit
    // once.
    const bool changes = QString::fromLatin1(c.order) != QStringLiteral("ABCD");

    EXPECT_EQ(controller().moveFolders(c.sources, c.destination), changes) << c.what;
    EXPECT_EQ(folderNames(), QString::fromLatin1(c.order)) << c.what;
    EXPECT_EQ(folderNamesOnDisk(), QString::fromLatin1(c.order)) << c.what;
    EXPECT_EQ(foldersChanged.count(), changes ? 1 : 0) << c.what;
    EXPECT_EQ(controller().items(), items) << c.what;  // entries keep their folders and places
  }
}

TEST_F(OverlayLibraryFoldersTest, MoveFoldersAfterAFolderWentAway) {
  // Positions taken while B was still there: D was at 3, and there are only three folders now.
  controller().deleteFolder(folders[1].id);
  ASSERT_EQ(folderNames(), QStringLiteral("ACD"));
  // Position 3 no longer exists, so nothing moves.
  EXPECT_FALSE(controller().moveFolders({3}, 0));
  EXPECT_FALSE(controller().moveFolders({2}, 4));  // D to the end, where it is
  EXPECT_EQ(folderNames(), QStringLiteral("ACD"));
  // D now sits at position 2 and moves to the front.
  EXPECT_TRUE(controller().moveFolders({2}, 0));
  EXPECT_EQ(folderNamesOnDisk(), QStringLiteral("DAC"));
}

TEST_F(OverlayLibraryFoldersTest, AFailedSaveKeepsTheNewFoldersAndOrderUntilAWriteSucceeds) {
  ASSERT_NO_FATAL_FAILURE(blockSaves());
  // A move that changes nothing writes nothing, so it cannot fail.
  EXPECT_FALSE(controller().moveFolders({0}, 0));
  EXPECT_FALSE(controller().lastError().has_value());

  // The reorder applies in memory even though its save fails.
  EXPECT_TRUE(controller().moveFolders({0}, 4));
  ASSERT_TRUE(controller().lastError().has_value());
  EXPECT_TRUE(controller().lastError()->startsWith(QStringLiteral("Couldn't save the library: ")));
  // createFolder with an entry files it while saves still fail.
  const OverlayFolder made = controller().createFolder(items[0].id);
  EXPECT_EQ(folderNames(), QStringLiteral("BCDANew Folder"));
  EXPECT_EQ(controller().items()[0].folderID, made.id);

  // The window comes back: load() keeps the unsaved lists and writes them once it can.
  controller().load();
  EXPECT_EQ(folderNames(), QStringLiteral("BCDANew Folder"));
  ASSERT_NO_FATAL_FAILURE(unblockSaves());
  // With the path free, load() writes the kept folders and filing and clears the error.
  controller().load();
  EXPECT_FALSE(controller().lastError().has_value());
  EXPECT_EQ(folderNamesOnDisk(), QStringLiteral("BCDANew Folder"));
  EXPECT_EQ(onDisk().items.at(0).folderID, made.id);
}

}  // namespace
}  // namespace vidlark::library
