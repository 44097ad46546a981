/*
 * Tests `readRegularFile`, `copyRegularFile` and `writeFileAtomically` against files made in a
 * fresh temporary folder for each test. The fixture builds paths under `tempPath()` and writes
 * bytes with `QFile`. Each test calls the functions, then checks what they return and what is left
 * on disk. A read returns an empty optional when it refuses, and a write returns an optional
 * reason that is empty on success.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "files/RegularFile.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

class RegularFileTest : public test::TempDirTest {
 protected:
  // Joins the name onto the fixture's temporary folder; `path("")` gives the folder itself, which
  // is how its contents are listed at the end.
  QString path(const char* name) const { return QString::fromStdString((tempPath() / name).string()); }

  // A failed open is only recorded as a test failure and does not abort. The `QFile` is closed by
  // its destructor when this returns, so the bytes are on disk before the caller reads them.
  QString write(const char* name, const QByteArray& bytes) const {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
};

TEST_F(RegularFileTest, ReadsWholeRegularFilesWithinTheLimit) {
  const QString ten = write("ten", QByteArray(10, 'x'));
  // The limit is inclusive: 10 bytes are read with a limit of 10 and refused with 9. An empty file
  // gives an empty array, not an empty optional; only a missing file gives none.
  EXPECT_EQ(readRegularFile(ten, 10), QByteArray(10, 'x'));
  EXPECT_FALSE(readRegularFile(ten, 9).has_value());
  EXPECT_EQ(readRegularFile(write("empty", {}), 10), QByteArray());
  EXPECT_FALSE(readRegularFile(path("missing"), 10).has_value());
}

// A FIFO with no writer makes a plain open for reading wait, so this test finishes only if the
// file type is refused before such an open. `/dev/zero` is a device with no end.
TEST_F(RegularFileTest, RefusesFoldersFifosAndDevicesWithoutBlocking) {
  ASSERT_EQ(::mkfifo(path("fifo").toLocal8Bit().constData(), 0600), 0);
  // The link's `.png` name shows that the extension plays no part; what decides is the file it
  // leads to.
  ASSERT_TRUE(QFile::link(path("fifo"), path("link.png")));
  EXPECT_FALSE(readRegularFile(path("fifo"), 100).has_value());
  EXPECT_FALSE(readRegularFile(path("link.png"), 100).has_value());
  EXPECT_FALSE(readRegularFile(QString::fromStdString(tempPath().string()), 100).has_value());
  EXPECT_FALSE(readRegularFile(QStringLiteral("/dev/zero"), 100).has_value());
  EXPECT_FALSE(copyRegularFile(path("fifo"), path("copy")));
  EXPECT_FALSE(QFileInfo::exists(path("copy")));
}

TEST_F(RegularFileTest, FollowsALinkToARegularFile) {
  write("real", "bytes");
  ASSERT_TRUE(QFile::link(path("real"), path("alias")));
  EXPECT_EQ(readRegularFile(path("alias"), 100), QByteArray("bytes"));
  // Files of our own are never read through a link.
  EXPECT_FALSE(readRegularFile(path("alias"), 100, SymbolicLinks::refuse).has_value());
  EXPECT_EQ(readRegularFile(path("real"), 100, SymbolicLinks::refuse), QByteArray("bytes"));
}

TEST_F(RegularFileTest, CopiesAndWritesAtomically) {
  // 3 MiB plus 17 is odd, so the copy cannot be an exact multiple of any power-of-two chunk size.
  // The read limit is exactly the size, which the inclusive limit allows.
  const QByteArray big(3 * 1024 * 1024 + 17, 'v');
  ASSERT_TRUE(copyRegularFile(write("src", big), path("dst")));
  EXPECT_EQ(readRegularFile(path("dst"), big.size()), big);

  // Cancel is already set before the call, so the copy returns false and leaves no destination
  // file.
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(copyRegularFile(path("src"), path("cancelled"), &cancel));
  EXPECT_FALSE(QFileInfo::exists(path("cancelled")));

  write("target", "old");
  EXPECT_FALSE(writeFileAtomically(path("target"), "new").has_value());
  EXPECT_EQ(readRegularFile(path("target"), 10), QByteArray("new"));
  // A folder in the way: the write fails with a reason and the folder stays.
  ASSERT_TRUE(QDir().mkpath(path("folder")));
  EXPECT_TRUE(writeFileAtomically(path("folder"), "x").has_value());
  EXPECT_TRUE(QFileInfo(path("folder")).isDir());

  // Whatever the umask and the earlier mode, what is written is private and nothing is left beside it.
  ASSERT_EQ(::chmod(path("target").toLocal8Bit().constData(), 0644), 0);
  const mode_t umaskBefore = ::umask(0);
  EXPECT_FALSE(writeFileAtomically(path("target"), "newer").has_value());
  ::umask(umaskBefore);
  for (const char* name : {"dst", "target"}) {
    struct stat info {};
    ASSERT_EQ(::stat(path(name).toLocal8Bit().constData(), &info), 0);
    // `& 07777` keeps the permission and special bits and drops the file-type bits from `st_mode`.
    EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
  }
  // `QDir::Files` leaves out the folder, and `Hidden` brings in dot-files, so any temporary left
  // by a write or by the cancelled copy would push the count above 3.
  EXPECT_EQ(QDir(path("")).entryList(QDir::Files | QDir::Hidden).size(), 3);  // src, dst, target
}

}  // namespace
}  // namespace vidlark
