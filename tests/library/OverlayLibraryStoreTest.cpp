/*
 * Exercises the overlay library store against a real temporary folder: importing videos as copies
 * named by id, resolving item URLs, deleting media and posters, summing video storage, reading and
 * writing the JSON manifest, and the permissions and leftover cleanup of the library folder. The
 * fixture builds one store over a "Library" subfolder of the test's temp path. Source files are
 * written beside it under "source", so every import copies from outside the library. The two
 * default-store tests check the location under the user's generic data folder and that the folders
 * created there are private.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include "library/OverlayLibraryStore.h"
#include "tests/support/TempDir.h"

namespace vidlark::library {
namespace {

// Goes through the path's narrow string form so temp paths can be handed to Qt file APIs.
QString toQString(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// Fails the calling test when the file cannot be opened for writing; because the helper returns
// void it can use ASSERT_TRUE, which returns only from the helper and not from the test.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// Yields an empty array when the file cannot be opened, so a missing file never matches non-empty
// expected bytes.
QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OverlayLibraryStoreTest : public test::TempDirTest {
 protected:
  // Creates any parent folders a nested name needs, writes the bytes and returns the path for
  // importing.
  QString source(const QString& name, const QByteArray& bytes) {
    const QString path = toQString(tempPath() / "source") + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    writeBytes(path, bytes);
    return path;
  }

  // Several tests write straight into store_.directory() without creating it, relying on the
  // store's construction to have made the folder.
  OverlayLibraryStore store_{toQString(tempPath() / "Library")};
};

// A store built with no directory resolves to Vidlark/Library under the generic data location and
// must already exist as a folder.
TEST(OverlayLibraryStoreDefaultTest, LivesInTheUserDataFolderAndIsCreated) {
  const OverlayLibraryStore store;
  const QString expected =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vidlark/Library");
  EXPECT_EQ(store.directory(), expected);
  EXPECT_EQ(store.manifestPath(), expected + QStringLiteral("/manifest.json"));
  EXPECT_TRUE(QFileInfo(expected).isDir());
}

// For each case the copy is named by the item's id plus the source's last suffix, with case kept:
// "Clip.MP4" keeps ".MP4", "two.parts.mkv" keeps only ".mkv", and a name with no suffix gets
// ".mov".
TEST_F(OverlayLibraryStoreTest, ImportVideoNamesTheCopyByIdAndKeepsTheExtension) {
  struct Case {
    QString sourceName;
    QString expectedExtension;
  };
  const Case cases[] = {{QStringLiteral("Clip.MP4"), QStringLiteral(".MP4")},
                        {QStringLiteral("plain"), QStringLiteral(".mov")},
                        {QStringLiteral("two.parts.mkv"), QStringLiteral(".mkv")}};
  for (const Case& c : cases) {
    // Each source's bytes include its name, so the later content check proves that this case's
    // file was copied.
    const QString path = source(c.sourceName, "video bytes of " + c.sourceName.toUtf8());
    const auto item = store_.importVideo(path, QStringLiteral("Shown"));
    ASSERT_TRUE(item.has_value()) << c.sourceName.toStdString();
    EXPECT_EQ(item->fileName, idString(item->id) + c.expectedExtension);
    EXPECT_EQ(item->posterFileName, idString(item->id) + QStringLiteral("-poster.jpg"));
    EXPECT_EQ(item->kind, OverlayLibraryItemKind::video);
    EXPECT_EQ(item->displayName, QStringLiteral("Shown"));
    // A copied video keeps no original path and starts unfiled; its poster name is reserved, but
    // no poster file is written by the import.
    EXPECT_FALSE(item->originalPath.has_value());
    EXPECT_FALSE(item->folderID.has_value());
    EXPECT_EQ(readBytes(store_.url(*item).toLocalFile()), "video bytes of " + c.sourceName.toUtf8());
    EXPECT_FALSE(QFileInfo::exists(store_.directory() + QLatin1Char('/') + *item->posterFileName));
  }
}

TEST_F(OverlayLibraryStoreTest, ImportVideoRefusesWhatIsNotARegularFile) {
  const QString fifo = toQString(tempPath() / "pipe.mov");
  // The named pipe stands for a path that is neither a regular file nor missing; reading from it
  // with no writer would block.
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  EXPECT_FALSE(store_.importVideo(fifo, QStringLiteral("pipe")).has_value());
  EXPECT_FALSE(store_.importVideo(toQString(tempPath() / "missing.mov"), QStringLiteral("x")).has_value());
  EXPECT_FALSE(store_.importVideo(toQString(tempPath()), QStringLiteral("folder")).has_value());
  // Nothing half-copied is left in the library.
  EXPECT_EQ(QDir(store_.directory()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// An image with both a fileName and an originalPath still resolves inside the library; only a
// video whose fileName has been cleared resolves to its originalPath.
TEST_F(OverlayLibraryStoreTest, UrlPointsIntoTheLibraryUnlessTheVideoIsReferenced) {
  OverlayLibraryItem image{QUuid::createUuid(), QStringLiteral("A.png"),
                           QStringLiteral("A"), OverlayLibraryItemKind::image,
                           std::nullopt,        QStringLiteral("/elsewhere/a.png"),
                           std::nullopt};
  EXPECT_EQ(store_.url(image), QUrl::fromLocalFile(store_.directory() + QStringLiteral("/A.png")));
  OverlayLibraryItem referenced = image;
  referenced.kind = OverlayLibraryItemKind::video;
  referenced.fileName.clear();
  EXPECT_EQ(store_.url(referenced), QUrl::fromLocalFile(QStringLiteral("/elsewhere/a.png")));
}

// An empty returned list means no errors. The copied video's poster is written by hand so that
// deletion has both files to remove.
TEST_F(OverlayLibraryStoreTest, DeleteFilesRemovesMediaAndPosterButNeverAReferencedVideo) {
  const auto copied = store_.importVideo(source(QStringLiteral("v.mp4"), "v"), QStringLiteral("v"));
  ASSERT_TRUE(copied.has_value());
  const QString posterPath = store_.directory() + QLatin1Char('/') + *copied->posterFileName;
  writeBytes(posterPath, "jpeg");

  const QString outside = source(QStringLiteral("talk.mov"), "talk");
  const QString referencedPoster = store_.directory() + QStringLiteral("/ref-poster.jpg");
  writeBytes(referencedPoster, "jpeg");
  const OverlayLibraryItem referenced{QUuid::createUuid(),
                                      QString(),
                                      QStringLiteral("talk"),
                                      OverlayLibraryItemKind::video,
                                      QStringLiteral("ref-poster.jpg"),
                                      outside,
                                      std::nullopt};

  // For a video that only references an outside file, neither that file nor its poster inside the
  // library is removed.
  EXPECT_TRUE(store_.deleteFiles(referenced).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(outside));
  EXPECT_TRUE(QFileInfo::exists(referencedPoster));

  EXPECT_TRUE(store_.deleteFiles(*copied).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(store_.url(*copied).toLocalFile()));
  EXPECT_FALSE(QFileInfo::exists(posterPath));
  // Gone already: not an error.
  EXPECT_TRUE(store_.deleteFiles(*copied).isEmpty());
  EXPECT_TRUE(QFileInfo(store_.directory()).isDir());
}

// An item whose file and poster names are both empty must not resolve to the library folder
// itself, which would put its contents at risk.
TEST_F(OverlayLibraryStoreTest, DeleteFilesNeverTouchesTheFolderForAnEmptyName) {
  writeBytes(store_.directory() + QStringLiteral("/keep.png"), "png");
  const OverlayLibraryItem blank{QUuid::createUuid(), QString(),    QStringLiteral("x"), OverlayLibraryItemKind::image,
                                 QString(),           std::nullopt, std::nullopt};
  EXPECT_TRUE(store_.deleteFiles(blank).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(store_.directory() + QStringLiteral("/keep.png")));
}

// Worked sum: the first video counts 1000 bytes plus its 20-byte poster, and the second counts
// only its 7-byte poster because its file is removed. The 5000-byte image is not a video. The
// referenced video adds nothing, neither its 9000-byte outside source nor the first's poster it
// also names. That gives 1000 + 20 + 7 = 1027.
TEST_F(OverlayLibraryStoreTest, VideoStorageBytesCountsCopiedVideosAndTheirPosters) {
  EXPECT_EQ(store_.videoStorageBytes({}), 0);
  const auto first = store_.importVideo(source(QStringLiteral("a.mp4"), QByteArray(1000, 'a')), QStringLiteral("a"));
  const auto second = store_.importVideo(source(QStringLiteral("b.mp4"), QByteArray(300, 'b')), QStringLiteral("b"));
  ASSERT_TRUE(first && second);
  writeBytes(store_.directory() + QLatin1Char('/') + *first->posterFileName, QByteArray(20, 'p'));
  writeBytes(store_.directory() + QLatin1Char('/') + *second->posterFileName, QByteArray(7, 'p'));
  // The second video's file is gone: only its poster counts.
  QFile::remove(store_.url(*second).toLocalFile());

  const QString imagePath = store_.directory() + QStringLiteral("/img.png");
  writeBytes(imagePath, QByteArray(5000, 'i'));
  const OverlayLibraryItem image{QUuid::createUuid(),   QStringLiteral("img.png"),
                                 QStringLiteral("img"), OverlayLibraryItemKind::image,
                                 std::nullopt,          std::nullopt,
                                 std::nullopt};
  const OverlayLibraryItem referenced{QUuid::createUuid(),
                                      QString(),
                                      QStringLiteral("r"),
                                      OverlayLibraryItemKind::video,
                                      *first->posterFileName,
                                      source(QStringLiteral("r.mov"), QByteArray(9000, 'r')),
                                      std::nullopt};

  EXPECT_EQ(store_.videoStorageBytes({*first, *second, image, referenced}), 1000 + 20 + 7);
  EXPECT_EQ(store_.videoStorageBytes({image}), 0);
}

// With no manifest on disk the status is missing and the item list is empty. writeManifest returns
// an empty optional on success and writes the compact JSON with empty items and folders arrays.
TEST_F(OverlayLibraryStoreTest, ReadsAMissingManifestAsAFirstStart) {
  const auto read = store_.readManifest();
  EXPECT_EQ(read.status, OverlayLibraryStore::ManifestRead::Status::missing);
  EXPECT_TRUE(read.manifest.items.empty());
  EXPECT_FALSE(store_.writeManifest({}).has_value());
  EXPECT_EQ(readBytes(store_.manifestPath()), "{\"items\":[],\"folders\":[]}");
}

// Truncated JSON reads as unreadable. The file is renamed aside with a "manifest-unreadable-"
// prefix and its bytes intact, so no manifest.json is left behind.
TEST_F(OverlayLibraryStoreTest, MovesAnUnreadableManifestAsideWithItsBytes) {
  const QByteArray corrupt = "{\"items\":[{\"id\":\"broken\"";
  writeBytes(store_.manifestPath(), corrupt);
  const auto read = store_.readManifest();
  EXPECT_EQ(read.status, OverlayLibraryStore::ManifestRead::Status::unreadable);
  ASSERT_TRUE(read.setAsideName.has_value());
  EXPECT_TRUE(read.setAsideName->startsWith(QStringLiteral("manifest-unreadable-")));
  EXPECT_EQ(readBytes(store_.directory() + QLatin1Char('/') + *read.setAsideName), corrupt);
  EXPECT_FALSE(QFileInfo::exists(store_.manifestPath()));

  // A second bad manifest in the same second gets a name of its own.
  writeBytes(store_.manifestPath(), "[1]");
  const auto again = store_.readManifest();
  ASSERT_TRUE(again.setAsideName.has_value());
  // The second set-aside name differs from the first, and the first file still holds its original
  // bytes, so one set-aside file never overwrites another.
  EXPECT_NE(*again.setAsideName, *read.setAsideName);
  EXPECT_EQ(readBytes(store_.directory() + QLatin1Char('/') + *read.setAsideName), corrupt);
}

// manifest.json is a symbolic link to a named pipe; the read must report unreadable rather than
// read through the link into the pipe.
TEST_F(OverlayLibraryStoreTest, ReadsOnlyARegularManifest) {
  const QString fifoTarget = toQString(tempPath() / "fifo");
  ASSERT_EQ(::mkfifo(fifoTarget.toLocal8Bit().constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(fifoTarget, store_.manifestPath()));
  const auto read = store_.readManifest();
  EXPECT_EQ(read.status, OverlayLibraryStore::ManifestRead::Status::unreadable);
}

// Returns the permission bits, including the setuid, setgid and sticky bits, of the path that stat
// resolves through links. A failing stat records a non-fatal failure, and the zero-initialised
// struct then gives 0.
mode_t modeOf(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0) << path.toStdString();
  return info.st_mode & 07777;
}

// Beyond the 0700 folder and the 0600 manifest and video, a second store over the same folder must
// narrow a widened 0755 folder back to 0700. It must also remove the two hidden ".saving-"
// leftovers while keeping the foreign notes.txt. The expected list is in QDir::Name order.
TEST_F(OverlayLibraryStoreTest, TheLibraryIsPrivateAndKilledSavesLeaveNothingBehind) {
  EXPECT_EQ(modeOf(store_.directory()), 0700u);
  EXPECT_FALSE(store_.writeManifest({}).has_value());
  EXPECT_EQ(modeOf(store_.manifestPath()), 0600u);
  const auto video = store_.importVideo(source(QStringLiteral("clip.mp4"), "video bytes"), QStringLiteral("clip"));
  ASSERT_TRUE(video.has_value());
  EXPECT_EQ(modeOf(store_.directory() + QLatin1Char('/') + video->fileName), 0600u);

  // A folder of ours left open by an earlier version is narrowed; a new store removes what killed saves left.
  ASSERT_EQ(::chmod(store_.directory().toLocal8Bit().constData(), 0755), 0);
  const QString dir = store_.directory() + QLatin1Char('/');
  writeBytes(dir + QStringLiteral(".manifest.json.saving-Q1w2E3"), "{\"items\":[");
  writeBytes(dir + QStringLiteral(".ABC.png.saving-Q1w2E3"), "\x89PNG");
  writeBytes(dir + QStringLiteral("notes.txt"), "not ours");
  const OverlayLibraryStore reopened(store_.directory());
  EXPECT_EQ(modeOf(store_.directory()), 0700u);
  EXPECT_EQ(QDir(store_.directory()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{video->fileName, QStringLiteral("manifest.json"), QStringLiteral("notes.txt")}));
}

// The default store makes both the Library folder and its parent "Vidlark" folder 0700.
TEST(OverlayLibraryStoreDefaultTest, MakesTheFoldersItCreatesPrivate) {
  const OverlayLibraryStore store;
  EXPECT_EQ(modeOf(store.directory()), 0700u);
  EXPECT_EQ(modeOf(QFileInfo(store.directory()).path()), 0700u);  // the "Vidlark" folder
}

}  // namespace
}  // namespace vidlark::library
