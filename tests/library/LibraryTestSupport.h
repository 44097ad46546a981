/*
 * Helpers shared by the library tests: in-memory image encoding, small pictures, a JPEG with a
 * forged frame size, whole-file read and write, and factories for image and video entries.
 * LibraryFixture points an OverlayLibraryController at a Library folder under the test's temporary
 * directory. It routes the video title and clipboard through its own fields. A test sets those
 * fields, drives controller(), and waits with settle() for background work before checking
 * results.
 */
#pragma once

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <ostream>

#include "library/OverlayLibraryController.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace vidlark::library::testing {

// Encodes the image into a byte array through a QBuffer, so tests get file contents without
// touching disk.
inline QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// Fills the picture with one colour, then whitens the top-left pixel, so the image is never a
// single flat colour.
inline QImage picture(int width, int height, QRgb colour = 0xff3070c0) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  image.setPixel(0, 0, 0xffffffff);
  return image;
}

// A small JPEG whose frame header claims another size, as a damaged file or a decompression bomb does.
inline QByteArray jpegClaiming(quint16 width, quint16 height) {
  // Starts from a genuine 8 by 8 JPEG and overwrites only its size fields, so the rest of the file
  // still parses.
  QByteArray jpeg = encoded(picture(8, 8), "jpeg");
  // Finds the baseline frame marker. In that header the two-byte length and the one-byte precision
  // come first, so height sits at offsets 5 and 6 and width at 7 and 8.
  const qsizetype frame = jpeg.indexOf("\xff\xc0");
  const quint16 values[] = {height, width};
  for (int i = 0; i < 2; ++i) {
    // Each value is written big-endian. For i = 0 the height goes to offsets 5 and 6; for i = 1
    // the width goes to 7 and 8. A width of 0x1234 becomes the bytes 0x12 then 0x34.
    jpeg[frame + 5 + 2 * i] = static_cast<char>(values[i] >> 8);
    jpeg[frame + 6 + 2 * i] = static_cast<char>(values[i] & 0xff);
  }
  return jpeg;
}

inline QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
  // Creates the parent folders first, so paths under Library or source need no setup. A failed
  // open writes nothing and reports nothing.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(bytes);
  }
}

// A controller over a library folder in a temporary directory, with the video title and clipboard captured.
class LibraryFixture : public test::TempDirTest {
 protected:
  QString root() const { return QString::fromStdString(tempPath().string()); }
  QString libraryDir() const { return root() + QStringLiteral("/Library"); }
  QString manifestPath() const { return libraryDir() + QStringLiteral("/manifest.json"); }
  QString inLibrary(const QString& name) const { return libraryDir() + QLatin1Char('/') + name; }

  // The callbacks capture this, so they write into and read from the fixture's fields for as long
  // as the controller lives.
  OverlayLibraryController::Options options() {
    OverlayLibraryController::Options options;
    options.libraryDirectory = libraryDir();
    options.setVideoTitle = [this](const QString& title) { videoTitle = title; };
    options.clipboardImage = [this] { return clipboard; };
    options.clipboardHasText = [this] { return clipboardHasText; };
    return options;
  }

  // Built lazily on first use, so a test can arrange files on disk before the controller exists.
  OverlayLibraryController& controller() {
    if (!controller_) {
      controller_ = std::make_unique<OverlayLibraryController>(options());
    }
    return *controller_;
  }
  // The next controller() call builds a fresh controller over the same folder, as a restart would.
  void relaunch() { controller_.reset(); }

  // Asks the controller to report when its queued work is done, then waits up to 30 seconds; on
  // timeout the assertion ends the test.
  void settle() {
    bool idle = false;
    controller().whenIdle([&idle] { idle = true; });
    ASSERT_TRUE(test::waitUntil([&] { return idle; }, std::chrono::seconds(30)));
  }

  // The file goes under source, outside the library folder, so it can serve as an outside origin.
  QString source(const QString& name, const QByteArray& bytes) const {
    const QString path = root() + QStringLiteral("/source/") + name;
    writeAll(path, bytes);
    return path;
  }

  void importAndWait(const QList<QUrl>& urls, const std::optional<QUuid>& folder = std::nullopt) {
    controller().importFiles(urls, folder);
    settle();
  }

  std::optional<QString> videoTitle;
  QImage clipboard;
  bool clipboardHasText = false;

 private:
  std::unique_ptr<OverlayLibraryController> controller_;
};

// Its file name is the id plus .png; it has no poster and is filed in the given folder, if any.
inline OverlayLibraryItem imageItem(const QString& name, std::optional<QUuid> folder = std::nullopt) {
  const QUuid id = QUuid::createUuid();
  return OverlayLibraryItem{
      id,    idString(id) + QStringLiteral(".png"), name, OverlayLibraryItemKind::image, std::nullopt, std::nullopt,
      folder};
}

// Its file is id.mp4 and its poster id-poster.jpg; it is never filed in a folder.
inline OverlayLibraryItem videoItem(const QString& name) {
  const QUuid id = QUuid::createUuid();
  return OverlayLibraryItem{id,
                            idString(id) + QStringLiteral(".mp4"),
                            name,
                            OverlayLibraryItemKind::video,
                            idString(id) + QStringLiteral("-poster.jpg"),
                            std::nullopt,
                            std::nullopt};
}

}  // namespace vidlark::library::testing
