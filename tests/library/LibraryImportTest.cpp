/*
 * Tests how local files, folders and clipboard pictures are imported into the overlay library, and
 * how Ctrl+V is handled. Fixture helpers write source files under `root()/source` and hand them
 * over as file URLs. `importAndWait` runs one import to its end, and `names()` reads back display
 * names in library order. The checks cover which files are accepted or skipped and in what order,
 * how stored files are named and converted, how large pictures are scaled or refused, and the
 * wording of skip messages. They also cover folder assignment, paste numbering and which key
 * presses paste.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QWindow>

#include <sys/stat.h>

#include "library/LibraryMessages.h"
#include "tests/library/LibraryTestSupport.h"
#include "tests/support/TestClip.h"

namespace vidlark::library {
namespace {

using namespace testing;

class LibraryImportTest : public LibraryFixture {
 protected:
  // `source` writes the bytes under the source folder; this wraps the written path as a file URL.
  QUrl file(const QString& name, const QByteArray& bytes) const { return QUrl::fromLocalFile(source(name, bytes)); }

  // Writes a silent test video at the given name, creating its parent folders first because
  // `writeTestClip` is given only the file path.
  QUrl clip(const QString& name) const {
    const QString path = root() + QStringLiteral("/source/") + name;
    QDir().mkpath(QFileInfo(path).path());
    test::TestClip spec;
    spec.withAudio = false;
    test::writeTestClip(path.toStdString(), spec);
    return QUrl::fromLocalFile(path);
  }

  // Copies display names in the controller's item order, which is what the order checks compare.
  std::vector<QString> names() {
    std::vector<QString> result;
    for (const auto& item : controller().items()) {
      result.push_back(item.displayName);
    }
    return result;
  }
};

TEST_F(LibraryImportTest, AFolderWithMixedFiles) {
  const QByteArray png = encoded(picture(12, 8), "png");
  // The folder mixes an upper-case extension, a JPEG, text, a hidden picture, a subfolder and a
  // video.
  const QString folder = root() + QStringLiteral("/source/Drop");
  writeAll(folder + QStringLiteral("/A.PNG"), png);
  writeAll(folder + QStringLiteral("/b.jpg"), encoded(picture(20, 10), "jpeg"));
  writeAll(folder + QStringLiteral("/notes.txt"), "plain text");
  writeAll(folder + QStringLiteral("/.hidden.png"), png);
  writeAll(folder + QStringLiteral("/sub/inner.png"), png);
  test::TestClip spec;
  spec.withAudio = false;
  ASSERT_NO_FATAL_FAILURE(test::writeTestClip((folder + QStringLiteral("/clip.avi")).toStdString(), spec));
  QSignalSpy finished(&controller(), &OverlayLibraryController::importFinished);

  // The hidden picture is neither added nor named as skipped. The subfolder is not entered and
  // counts as a skipped file, which makes two with `notes.txt`.
  importAndWait({QUrl::fromLocalFile(folder)});
  ASSERT_EQ(finished.count(), 1);
  // Images come first and the video after: "A", "b", then "clip".
  EXPECT_EQ(names(), (std::vector<QString>{"A", "b", "clip"}));
  const auto& items = controller().items();
  // PNG bytes stay as they are, other images become PNG; every stored image is named by its id.
  EXPECT_EQ(readAll(inLibrary(items[0].fileName)), png);
  // The stored name is the upper-case id plus `.png`, even for a source named `A.PNG`.
  EXPECT_EQ(items[0].fileName, idString(items[0].id) + QStringLiteral(".png"));
  EXPECT_TRUE(readAll(inLibrary(items[1].fileName)).startsWith("\x89PNG"));
  EXPECT_EQ(items[2].kind, OverlayLibraryItemKind::video);
  // A video keeps its own extension rather than being converted.
  EXPECT_EQ(items[2].fileName, idString(items[2].id) + QStringLiteral(".avi"));
  EXPECT_TRUE(QFileInfo::exists(inLibrary(*items[2].posterFileName)));  // made from the library's copy
  EXPECT_EQ(controller().lastError(), messages::filesSkipped({QStringLiteral("notes.txt"), QStringLiteral("sub")}));
  EXPECT_EQ(controller().lastError(),
            QStringLiteral("2 files weren't images or videos and were skipped: notes.txt, sub"));
  EXPECT_EQ(controller().selectedID(), items[0].id);
  // The manifest on disk matches the controller's list item for item.
  EXPECT_EQ(LibraryManifest::decode(readAll(manifestPath()))->manifest.items, items);
}

TEST_F(LibraryImportTest, ImagesComeBeforeVideosAndTheSelectionStays) {
  controller().load();
  importAndWait({file(QStringLiteral("first.png"), encoded(picture(4, 4), "png"))});
  const QUuid selected = *controller().selectedID();
  importAndWait({clip(QStringLiteral("one.avi")), clip(QStringLiteral("two.avi")),
                 file(QStringLiteral("pic.png"), encoded(picture(4, 4), "png"))});
  // The new picture goes before both videos though it was passed last, and everything follows the
  // earlier "first".
  EXPECT_EQ(names(), (std::vector<QString>{"first", "pic", "one", "two"}));
  // Importing keeps an existing selection.
  EXPECT_EQ(controller().selectedID(), selected);
  EXPECT_FALSE(controller().lastError().has_value());
}

TEST_F(LibraryImportTest, SkippedFilesAreNamedInTheMessage) {
  controller().load();
  importAndWait({file(QStringLiteral("notes.txt"), "text")});
  // A single skipped file gets this sentence rather than the counted list.
  EXPECT_EQ(controller().lastError(), QStringLiteral("notes.txt isn't an image or video — only those can be added"));
  EXPECT_TRUE(controller().items().empty());
  EXPECT_FALSE(controller().selectedID().has_value());

  // Unrecognised first, then images that do not decode, then failed videos.
  const QString fifo = root() + QStringLiteral("/source/pipe.png");
  // A FIFO named like a picture is listed with the unrecognised files.
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  // Vector pictures are never decoded, whatever the file is called.
  const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>";
  importAndWait({file(QStringLiteral("broken.png"), "not a picture"), file(QStringLiteral("data.bin"), "\x01\x02"),
                 QUrl::fromLocalFile(fifo), file(QStringLiteral("ok.png"), encoded(picture(4, 4), "png")),
                 file(QStringLiteral("vector.png"), svg), file(QStringLiteral("drawing.svg"), svg)});
  // "data.bin" and "pipe.png" come first as unrecognised. The three undecodable pictures follow,
  // in the order they were given.
  EXPECT_EQ(controller().lastError(), QStringLiteral("5 files weren't images or videos and were skipped: data.bin, "
                                                     "pipe.png, broken.png, vector.png, drawing.svg"));
  EXPECT_EQ(names(), (std::vector<QString>{"ok"}));
}

TEST_F(LibraryImportTest, LargePhotosAreAddedScaledDownAndAbsurdOnesAreRefusedSayingSo) {
  controller().load();
  // A 48-megapixel phone photo, and a PNG beyond Qt's allocation limit too.
  QImage photo(8000, 6000, QImage::Format_RGB32);
  photo.fill(0xff3070c0);
  // 6000 × 6000 at 4 bytes a pixel is 144,000,000 bytes once decoded.
  QImage square(6000, 6000, QImage::Format_RGB32);
  square.fill(0xffc07030);
  QByteArray squarePNG;
  QBuffer buffer(&squarePNG);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.setQuality(80);  // the least compression, which is quick to write
  ASSERT_TRUE(writer.write(square));
  importAndWait(
      {file(QStringLiteral("phone.jpg"), encoded(photo, "jpeg")), file(QStringLiteral("square.png"), squarePNG)});
  EXPECT_FALSE(controller().lastError().has_value()) << controller().lastError().value_or(QString()).toStdString();
  ASSERT_EQ(names(), (std::vector<QString>{"phone", "square"}));
  const QByteArray stored = readAll(inLibrary(controller().items()[0].fileName));
  EXPECT_TRUE(stored.startsWith("\x89PNG"));
  QImageReader reader(inLibrary(controller().items()[0].fileName));
  // The photo is stored at half its width and height, 4000 × 3000, so the aspect is kept.
  EXPECT_EQ(reader.size(), QSize(4000, 3000));
  // A PNG keeps its own bytes, at its own size.
  EXPECT_EQ(readAll(inLibrary(controller().items()[1].fileName)), squarePNG);

  // A header that claims 60000 x 60000 pixels, alone and with other files that are skipped.
  importAndWait({file(QStringLiteral("bomb.jpg"), jpegClaiming(60000, 60000))});
  // One refused picture gets a sentence with its name and claimed size; nothing is added.
  EXPECT_EQ(controller().lastError(), QStringLiteral("bomb.jpg is too large a picture to add (60000 × 60000 pixels)"));
  importAndWait({file(QStringLiteral("bomb.jpg"), jpegClaiming(60000, 60000)),
                 file(QStringLiteral("wide.jpg"), jpegClaiming(65000, 20000)),
                 file(QStringLiteral("notes.txt"), "text")});
  // The skip sentence comes first, then the too-large line, joined by a newline. Both pictures
  // refused for size are named.
  EXPECT_EQ(controller().lastError(), QStringLiteral("notes.txt isn't an image or video — only those can be added\n"
                                                     "2 pictures were too large to add: bomb.jpg, wide.jpg"));
  EXPECT_EQ(names(), (std::vector<QString>{"phone", "square"}));
}

TEST_F(LibraryImportTest, PlaylistsAreNotVideos) {
  controller().load();
  // An HLS playlist whose segment points to a local port; it must be recognised as a playlist, not
  // played as video.
  const QByteArray hls =
      "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nhttp://127.0.0.1:9/segment.ts\n#EXT-X-ENDLIST\n";
  importAndWait(
      {file(QStringLiteral("list.m3u8"), hls),
       file(QStringLiteral("radio.m3u"), "#EXTM3U\n#EXTINF:1,Song\nhttp://127.0.0.1:9/song.mp3\n"),
       file(QStringLiteral("station.pls"), "[playlist]\nFile1=http://127.0.0.1:9/stream\nNumberOfEntries=1\n"),
       file(QStringLiteral("disguised.mp4"), hls), clip(QStringLiteral("real.avi"))});
  EXPECT_EQ(controller().lastError(), QStringLiteral("4 files weren't images or videos and were skipped: list.m3u8, "
                                                     "radio.m3u, station.pls, disguised.mp4"));
  EXPECT_EQ(names(), (std::vector<QString>{"real"}));
  // Nothing of them was copied into the library.
  const QStringList stored = QDir(libraryDir()).entryList(QDir::Files);
  // No `.mp4` file is found among the library's files.
  EXPECT_TRUE(stored.filter(QStringLiteral(".mp4")).isEmpty()) << stored.join(u' ').toStdString();
}

TEST_F(LibraryImportTest, ImportsIntoAFolderAndTwiceOver) {
  controller().load();
  const QUuid folder = QUuid::createUuid();
  const QUrl url = file(QStringLiteral("same.png"), encoded(picture(4, 4), "png"));
  // The same source is imported twice into one folder. Each import gets its own id and stored
  // file, so nothing clashes.
  importAndWait({url}, folder);
  importAndWait({url}, folder);
  ASSERT_EQ(controller().items().size(), 2u);
  EXPECT_NE(controller().items()[0].id, controller().items()[1].id);
  EXPECT_EQ(controller().items()[0].folderID, folder);
  EXPECT_EQ(controller().items()[1].folderID, folder);
  EXPECT_TRUE(QFileInfo::exists(inLibrary(controller().items()[1].fileName)));
}

TEST_F(LibraryImportTest, PastedImagesAreNumberedAndSelected) {
  controller().load();
  // An empty clipboard makes the paste return false and adds nothing.
  EXPECT_FALSE(controller().pasteImageFromClipboard());  // nothing on the clipboard
  EXPECT_TRUE(controller().items().empty());

  // The fixture's clipboard now holds a 30 × 20 picture for the pastes below.
  clipboard = picture(30, 20);
  ASSERT_TRUE(controller().pasteImageFromClipboard());
  settle();
  ASSERT_TRUE(controller().pasteImageFromClipboard());
  settle();
  EXPECT_EQ(names(), (std::vector<QString>{"Pasted Image 1", "Pasted Image 2"}));
  // Unlike an import, a paste selects the new item.
  EXPECT_EQ(controller().selectedID(), controller().items()[1].id);
  const QImage stored = QImage::fromData(readAll(inLibrary(controller().items()[1].fileName)), "PNG");
  EXPECT_EQ(stored.size(), QSize(30, 20));

  controller().deleteItem(controller().items()[0]);
  ASSERT_TRUE(controller().pasteImageFromClipboard());
  settle();
  // After deleting "Pasted Image 1", the next paste is named 2 again. That matches one more than
  // the single item left, not one more than the highest number used.
  EXPECT_EQ(names(), (std::vector<QString>{"Pasted Image 2", "Pasted Image 2"}));
}

TEST_F(LibraryImportTest, TheCtrlVKey) {
  controller().load();
  // Focus targets: an empty field, a field with selected text, a read-only field with a selection,
  // and a spin box.
  QLineEdit empty;
  QLineEdit selected(QStringLiteral("Sunset"));
  selected.selectAll();
  QLineEdit readOnly(QStringLiteral("Sunset"));
  readOnly.setReadOnly(true);
  readOnly.selectAll();
  QSpinBox spinBox;
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    const QObject* focus;
    bool textOnClipboard;
    bool autoRepeat;
    bool pastes;
  };
  // Ctrl or Ctrl+Shift pastes, while adding Alt or Meta, dropping Ctrl or auto-repeating does not.
  // With a field focused, the picture is pasted only where the field would not take the key
  // itself. Pasting text into an empty field or spin box, or replacing a selection, takes
  // precedence.
  const Case cases[] = {
      {"Ctrl+V", Qt::ControlModifier, nullptr, false, false, true},
      {"Ctrl+Shift+V", Qt::ControlModifier | Qt::ShiftModifier, nullptr, false, false, true},
      {"Ctrl+Alt+V", Qt::ControlModifier | Qt::AltModifier, nullptr, false, false, false},
      {"Ctrl+Meta+V", Qt::ControlModifier | Qt::MetaModifier, nullptr, false, false, false},
      {"V alone", Qt::NoModifier, nullptr, false, false, false},
      {"a repeat of a held Ctrl+V", Qt::ControlModifier, nullptr, false, true, false},
      {"an empty field and only an image", Qt::ControlModifier, &empty, false, false, true},
      {"an empty field and text to paste", Qt::ControlModifier, &empty, true, false, false},
      {"a field with a selection", Qt::ControlModifier, &selected, false, false, false},
      {"a read-only field", Qt::ControlModifier, &readOnly, true, false, true},
      {"a spin box and text to paste", Qt::ControlModifier, &spinBox, true, false, false},
  };
  clipboard = picture(5, 5);
  for (const Case& c : cases) {
    clipboardHasText = c.textOnClipboard;
    const std::size_t before = controller().items().size();
    // The event carries no text of its own, only the key, the modifiers and the repeat flag.
    const QKeyEvent press(QEvent::KeyPress, Qt::Key_V, c.modifiers, QString(), c.autoRepeat);
    controller().handlePasteKeyEvent(press, c.focus);
    settle();
    // Each case adds exactly one item when it pastes and none otherwise.
    EXPECT_EQ(controller().items().size(), before + (c.pastes ? 1 : 0)) << c.name;
  }
  // With no picture and no text on the clipboard, a plain Ctrl+V reports that the clipboard holds
  // no image.
  clipboard = QImage();
  clipboardHasText = false;
  const QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  controller().handlePasteKeyEvent(press, nullptr);
  EXPECT_EQ(controller().lastError(), QStringLiteral("Clipboard doesn't contain an image"));
}

TEST_F(LibraryImportTest, TheMonitorSeesKeysOfTheApplicationsWindows) {
  controller().load();
  clipboard = picture(6, 6);
  controller().installPasteMonitor();
  // A second install must not add a second monitor, which would paste twice per key press.
  controller().installPasteMonitor();  // once only
  EXPECT_TRUE(controller().isPasteMonitorInstalled());
  QWidget window;
  window.show();
  // The window must be exposed, so the event below goes to a real window handle.
  ASSERT_TRUE(test::waitUntil([&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); }));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  // The event reaches the window and then the widget; the library must act once and let it go on.
  QCoreApplication::sendEvent(window.windowHandle(), &press);
  settle();
  // One item, though both the window and the widget see the press.
  EXPECT_EQ(controller().items().size(), 1u);
}

}  // namespace
}  // namespace vidlark::library
