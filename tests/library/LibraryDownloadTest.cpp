/*
 * Tests how `OverlayLibraryController::addImage` downloads pictures from a local HTTP test server.
 * Each test loads the controller, routes paths on the server, then runs downloads through the
 * `download` helper. That helper waits for the completion callback before the checks on items,
 * selection, `lastError` and `isDownloading`. A successful download becomes a library item. A
 * failed one leaves no item, and its message arrives both through the callback and through
 * `lastError`. A subclass builds a second controller with a short total timeout for the
 * slow-server case.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "library/LibraryMessages.h"
#include "tests/library/LibraryTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PeakMemory.h"

namespace vidlark::library {
namespace {

using namespace testing;

class LibraryDownloadTest : public LibraryFixture {
 protected:
  // Runs one download to its end; the error it reported, or none.
  std::optional<QString> download(const QString& text) {
    // The callback writes these by reference, so it must have run before the helper returns.
    // `waitUntil` pumps events for up to 20 s, and `settle()` runs before the error is handed
    // back.
    bool finished = false;
    std::optional<QString> error;
    controller().addImage(text, [&](std::optional<QString> result) {
      error = std::move(result);
      finished = true;
    });
    EXPECT_TRUE(test::waitUntil([&] { return finished; }, std::chrono::seconds(20)));
    settle();
    return error;
  }

  // Routes are added per test; the URLs given to `addImage` come from `server_.url`.
  test::HttpTestServer server_;
};

TEST_F(LibraryDownloadTest, AnImageIsStoredNamedAfterTheURLAndSelectedWhenNothingWas) {
  controller().load();
  const QByteArray png = encoded(picture(24, 16), "png");
  // The path is percent-encoded; the expected display name is the last segment decoded with its
  // extension dropped: `Sunset%20View.png` becomes "Sunset View".
  server_.route(QStringLiteral("/pics/Sunset%20View.png"), 200, png, "image/png");
  server_.route(QStringLiteral("/photo.jpeg"), 200, encoded(picture(30, 20), "jpeg"), "image/jpeg");
  server_.route(QStringLiteral("/"), 200, png, "image/png");
  QSignalSpy downloading(&controller(), &OverlayLibraryController::isDownloadingChanged);

  // Surrounding spaces and the newline must be trimmed for the URL to be accepted.
  EXPECT_EQ(download(QStringLiteral("  ") +
                     QString::fromUtf8(server_.url(QStringLiteral("/pics/Sunset%20View.png")).toEncoded()) +
                     QStringLiteral("\n")),
            std::nullopt);
  ASSERT_EQ(controller().items().size(), 1u);
  const OverlayLibraryItem first = controller().items()[0];
  EXPECT_EQ(first.displayName, QStringLiteral("Sunset View"));
  EXPECT_EQ(readAll(inLibrary(first.fileName)), png);  // PNG kept byte for byte
  // The new item is selected because the freshly loaded library had no selection.
  EXPECT_EQ(controller().selectedID(), first.id);
  EXPECT_FALSE(controller().isDownloading());
  // Exactly two changes for one download: true when it starts, false when it ends.
  EXPECT_EQ(downloading.count(), 2);  // on, then off
  // The manifest on disk already holds the item once the download has settled.
  EXPECT_EQ(LibraryManifest::decode(readAll(manifestPath()))->manifest.items.size(), 1u);

  // A scheme in capitals is fine; a JPEG becomes PNG; the selection now stays.
  QString upper = server_.url(QStringLiteral("/photo.jpeg")).toString();
  // Only the scheme is put in capitals; the rest of the URL is unchanged.
  upper.replace(QStringLiteral("http://"), QStringLiteral("HTTP://"));
  EXPECT_FALSE(download(upper).has_value());
  ASSERT_EQ(controller().items().size(), 2u);
  EXPECT_EQ(controller().items()[1].displayName, QStringLiteral("photo"));
  // A JPEG body is stored re-encoded: the stored bytes start with the PNG signature.
  EXPECT_TRUE(readAll(inLibrary(controller().items()[1].fileName)).startsWith("\x89PNG"));
  EXPECT_EQ(controller().selectedID(), first.id);

  // The path "/" has no last segment to name the item after, so it falls back to "Downloaded
  // Image".
  EXPECT_FALSE(download(server_.url(QStringLiteral("/")).toString()).has_value());
  EXPECT_EQ(controller().items().back().displayName, QStringLiteral("Downloaded Image"));
  EXPECT_FALSE(controller().lastError().has_value());
}

TEST_F(LibraryDownloadTest, FailuresCarryTheirMessages) {
  controller().load();
  // An HTML body under a `.png` name with a `text/html` type fails as unreadable, not by status.
  server_.route(QStringLiteral("/page.png"), 200, "<html><body>Not an image</body></html>", "text/html");
  server_.route(QStringLiteral("/missing.png"), 404, "no such thing");
  // Only raster pictures are decoded, whatever the name says: a vector picture is not one.
  const QByteArray svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\"/></svg>";
  // The server claims `image/png` for the SVG, yet it still fails as unreadable.
  server_.route(QStringLiteral("/vector.png"), 200, svg, "image/png");
  // An ICO picture under a `.png` name and type is refused as well.
  server_.route(QStringLiteral("/icon.png"), 200, encoded(picture(16, 16), "ico"), "image/png");
  // `jpegClaiming` gives a JPEG whose header states 60000 × 50000; the message quotes those
  // dimensions.
  server_.route(QStringLiteral("/bomb.jpg"), 200, jpegClaiming(60000, 50000), "image/jpeg");
  test::HttpTestServer::Response toFile;
  toFile.status = 302;
  // A redirect to a `file:` URL fails with the unsafe-redirect message rather than being followed.
  toFile.headers.append(std::pair<QByteArray, QByteArray>("Location", "file:///etc/passwd"));
  server_.route(QStringLiteral("/redirect.png"), toFile);
  test::HttpTestServer::Response loop;
  loop.status = 302;
  loop.headers.append(std::pair<QByteArray, QByteArray>("Location", "/loop.png"));
  // The route redirects to itself, so following it can only end in the too-many-redirects message.
  server_.route(QStringLiteral("/loop.png"), loop);

  struct Case {
    QString url;
    QString message;
  };
  const Case cases[] = {
      {server_.url(QStringLiteral("/page.png")).toString(),
       QStringLiteral("That URL didn't point to a readable image")},
      {server_.url(QStringLiteral("/missing.png")).toString(), QStringLiteral("Download failed (HTTP 404)")},
      {server_.url(QStringLiteral("/vector.png")).toString(),
       QStringLiteral("That URL didn't point to a readable image")},
      {server_.url(QStringLiteral("/icon.png")).toString(),
       QStringLiteral("That URL didn't point to a readable image")},
      {server_.url(QStringLiteral("/bomb.jpg")).toString(),
       QStringLiteral("Download failed: The picture is too large (60000 × 50000 pixels).")},
      {server_.url(QStringLiteral("/redirect.png")).toString(),
       messages::downloadFailed(messages::downloadUnsafeRedirect())},
      {server_.url(QStringLiteral("/loop.png")).toString(),
       messages::downloadFailed(messages::downloadTooManyRedirects())},
  };
  for (const Case& c : cases) {
    // For each case both the callback result and `lastError` carry the same text, and the
    // downloading flag is off again.
    EXPECT_EQ(download(c.url), c.message) << c.url.toStdString();
    EXPECT_EQ(controller().lastError(), c.message);
    EXPECT_FALSE(controller().isDownloading());
  }
  EXPECT_TRUE(controller().items().empty());
  // After every failure the folder holds only the manifest, so no partial picture was left behind.
  EXPECT_EQ(QDir(libraryDir()).entryList(QDir::Files), QStringList{QStringLiteral("manifest.json")});
}

TEST_F(LibraryDownloadTest, OnlyWebAddressesAreTried) {
  controller().load();
  QSignalSpy downloading(&controller(), &OverlayLibraryController::isDownloadingChanged);
  // These cover a non-web scheme, no scheme, empty text, a `file:` URL, a space in the host, a
  // scheme without slashes, an empty host, nothing after the scheme, and a single slash.
  for (const char* text : {"ftp://127.0.0.1/a.png", "sunset", "", "file:///etc/hosts", "http://exa mple.com/a.png",
                           "http:picture.png", "https:///a.png", "http://", "HTTP:/a.png"}) {
    EXPECT_EQ(download(QString::fromUtf8(text)), QStringLiteral("That doesn't look like a valid image URL")) << text;
    EXPECT_EQ(controller().lastError(), QStringLiteral("That doesn't look like a valid image URL"));
  }
  // No downloading signal and no request reached the server, so each text was refused before any
  // download began.
  EXPECT_EQ(downloading.count(), 0);
  EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(LibraryDownloadTest, AnOversizeBodyIsRefused) {
  controller().load();
  // One byte over 50 MiB is enough to be refused, and the message gives the cap as 50 MB.
  const QByteArray huge(50 * 1024 * 1024 + 1, 'x');
  server_.route(QStringLiteral("/huge.png"), 200, huge, "image/png");
  EXPECT_EQ(download(server_.url(QStringLiteral("/huge.png")).toString()),
            QStringLiteral("Download failed: The image is larger than 50 MB."));
  EXPECT_TRUE(controller().items().empty());
}

// A server that sends without end and without a length: the download stops as soon as it passes 50 MB, having
// taken in little more and held little more than it, and says so.
TEST_F(LibraryDownloadTest, AnEndlessBodyStopsAtTheCap) {
  // 50 MiB; the checks below allow fixed margins above it.
  constexpr qint64 kCap = 50LL << 20;
  controller().load();
  test::HttpTestServerThread endless;
  test::HttpTestServer::Response response;
  response.contentType = "image/png";
  response.body = encoded(picture(4, 4), "png");
  // 1 GiB is twenty times the cap, so only the cap can end this download.
  response.streamedBytes = 1LL << 30;
  endless.route(QStringLiteral("/endless.png"), response);
  // A first download loads what every later one shares (the network and certificate code).
  test::HttpTestServer::Response small = response;
  small.streamedBytes = 0;
  endless.route(QStringLiteral("/small.png"), small);
  // Its success also makes the small picture the one library item that the check further down
  // expects.
  ASSERT_EQ(download(endless.url(QStringLiteral("/small.png")).toString()), std::nullopt);
  // The peak is reset and a baseline taken after the warm-up, so only the endless download counts
  // against the bound.
  test::PeakMemory::reset();
  const qint64 residentBefore = test::PeakMemory::residentBytes();
  EXPECT_EQ(download(endless.url(QStringLiteral("/endless.png")).toString()),
            QStringLiteral("Download failed: The image is larger than 50 MB."));
  // Half the cap more at most: a body of unknown length grows by moving into ever larger blocks, and where the
  // allocator copies, both blocks are held for a moment; then the reply's buffers and the library's work on the
  // small picture, which may still be going on off the GUI thread. (Reading the reply without a bound held 117 to
  // 525 MB more at this cap.)
  EXPECT_LT(test::PeakMemory::peakBytes() - residentBefore, kCap * 3 / 2 + (8LL << 20));
  EXPECT_EQ(controller().items().size(), 1u);  // the small one
  // The sender may run ahead of the reader by what the system's socket buffers hold, so the bound
  // is 50 MiB plus 1 MiB plus that amount.
  EXPECT_LT(endless.bytesStreamed(), kCap + (1LL << 20) + test::HttpTestServer::systemBufferBytes());
}

class SlowLibraryDownloadTest : public LibraryDownloadTest {
 protected:
  // Builds a separate controller with a 300 ms total timeout, owned by `controller_`; the
  // fixture's own `controller()` is left as it was.
  OverlayLibraryController& controllerWithShortLimit() {
    auto options = this->options();
    options.downloadPolicy.totalTimeout = std::chrono::milliseconds(300);
    controller_ = std::make_unique<OverlayLibraryController>(options);
    return *controller_;
  }
  std::unique_ptr<OverlayLibraryController> controller_;
};

TEST_F(SlowLibraryDownloadTest, ASlowServerRunsIntoTheTimeLimit) {
  OverlayLibraryController& library = controllerWithShortLimit();
  library.load();
  test::HttpTestServer::Response slow;
  slow.body = encoded(picture(4, 4), "png");
  slow.contentType = "image/png";
  // The server waits 3000 ms and the limit is 300 ms. The 2 s wait below shows the time limit ends
  // the download long before the server would answer.
  slow.delay = std::chrono::milliseconds(3000);
  server_.route(QStringLiteral("/slow.png"), slow);

  std::optional<QString> error;
  bool finished = false;
  library.addImage(server_.url(QStringLiteral("/slow.png")).toString(), [&](std::optional<QString> result) {
    error = std::move(result);
    finished = true;
  });
  // Still downloading right after `addImage` returns, so the download runs on without blocking the
  // call.
  EXPECT_TRUE(library.isDownloading());
  ASSERT_TRUE(test::waitUntil([&] { return finished; }, std::chrono::seconds(2)));
  EXPECT_EQ(error, QStringLiteral("Download failed: The request timed out."));
  EXPECT_EQ(library.lastError(), error);
  EXPECT_FALSE(library.isDownloading());
  EXPECT_TRUE(library.items().empty());
}

}  // namespace
}  // namespace vidlark::library
