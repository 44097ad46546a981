/*
 * Exercises RSSFeedService against a local HTTP test server. The fixture's manual clock drives the
 * 300-second refresh timer, and the server's request log shows which fetches were sent.
 * headlines() rebuilds the expected tickers, so it must match the service's isolation marks and
 * separator; rssWithItems() writes the matching RSS bodies. Fetches finish asynchronously, so
 * fence() fetches a second address and waits for it, which makes sure any request an earlier call
 * would have sent is logged before requests are counted. The parameterized suite checks that each
 * failing reply keeps the previous ticker and stored text and reports a reason.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "lowerthird/RSSFeedService.h"
#include "tests/lowerthird/LiveDataFixture.h"
#include "tests/lowerthird/QtPrinters.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::lowerthird {
namespace {

using namespace std::chrono_literals;
using vidlark::test::waitUntil;

// Must equal the separator the service puts between headlines; LifecycleAsSeenByTheServer counts
// it, expecting 11 for 12 headlines.
const QString kSeparator = QString::fromUtf8("   \u2022   ");

// Items are titled "<prefix> 1" through "<prefix> <count>"; a count of 0 gives a channel with no
// items.
QByteArray rssWithItems(int count, const char* prefix = "Headline") {
  QByteArray document = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Channel</title>";
  for (int i = 1; i <= count; ++i) {
    document += "<item><title>" + QByteArray(prefix) + ' ' + QByteArray::number(i) + "</title></item>";
  }
  return document + "</channel></rss>";
}

// Builds the ticker expected from the first count titles of rssWithItems(count, prefix), each
// isolated and joined by kSeparator.
QString headlines(int count, const char* prefix = "Headline") {
  QStringList titles;
  for (int i = 1; i <= count; ++i) {
    // Each headline is isolated: U+2068 ... U+2069.
    titles.append(QStringLiteral("\u2068%1 %2\u2069").arg(QString::fromUtf8(prefix)).arg(i));
  }
  return titles.join(kSeparator);
}

class RSSFeedServiceTest : public test::LiveDataFixture {
 protected:
  RSSFeedServiceTest() {
    // Thirty items are more than the ticker holds, so this feed also checks that the service keeps
    // only the first twelve.
    server_.route("/feed.xml", 200, rssWithItems(30), "application/rss+xml");
    // A one-item feed used by fence(); its own prefix keeps its ticker from being mistaken for the
    // main feed's.
    server_.route("/fence.xml", 200, rssWithItems(1, "Fence"), "application/rss+xml");
  }

  void makeService() { service_ = std::make_unique<RSSFeedService>(settings_, fetcher_, timers_); }

  bool waitForTicker(const QString& expected) {
    // Also requiring no lastError stops a failed fetch, which leaves the old text in place, from
    // satisfying the wait.
    return waitUntil([&] { return service_->displayText() == expected && !service_->lastError(); });
  }

  // Fetches a second feed and waits for it: a request that an earlier call would have sent has reached the
  // server by then.
  void fence() {
    service_->refresh(server_.url("/fence.xml").toString());
    ASSERT_TRUE(waitForTicker(headlines(1, "Fence")));
  }

  // Matches the logged target exactly, so a request with a query string or another path is not
  // counted.
  int requestsFor(const QByteArray& path) const {
    int count = 0;
    for (const auto& request : server_.requests()) {
      count += request.target == path ? 1 : 0;
    }
    return count;
  }

  // An absent key reads as empty here, unlike in the now-playing test, so this cannot tell absent
  // from stored-empty.
  QString storedTicker() const { return store_->string("rssFeedDisplayText").value_or(QString()); }

  std::unique_ptr<RSSFeedService> service_;
};

TEST_F(RSSFeedServiceTest, StartsFromTheStoredTicker) {
  store_->setString("rssFeedDisplayText", "Earlier headline");
  makeService();
  EXPECT_EQ(service_->displayText(), "Earlier headline");
  EXPECT_FALSE(service_->lastError());
  // The stored ticker is shown at once, but no address is cached until the first update.
  EXPECT_FALSE(service_->cachedURLString());
}

TEST_F(RSSFeedServiceTest, LifecycleAsSeenByTheServer) {
  makeService();
  const QString url = server_.url("/feed.xml").toString();
  // Leading spaces and a trailing newline are trimmed: the cached address is the bare URL.
  service_->update(true, QStringLiteral("  ") + url + QStringLiteral("\n"));
  EXPECT_EQ(service_->cachedURLString(), url);
  ASSERT_TRUE(waitForTicker(headlines(12)));
  EXPECT_EQ(storedTicker(), headlines(12));
  EXPECT_EQ(service_->displayText().count(kSeparator), 11);

  // The same address twice while running sends one request.
  service_->update(true, url);
  // After fence() returns, a request from the repeated update would already be logged, so a count
  // of 1 proves none was sent.
  fence();
  EXPECT_EQ(requestsFor("/feed.xml"), 1);

  // Every 300 seconds the cached address is fetched again.
  server_.route("/feed.xml", 200, rssWithItems(3, "Later"), "application/rss+xml");
  // Together the two steps make up the 300-second period, and the tick fetches the cached address
  // against the re-routed three-item feed.
  clock_.advance(299s);
  clock_.advance(1s);
  ASSERT_TRUE(waitForTicker(headlines(3, "Later")));
  EXPECT_EQ(requestsFor("/feed.xml"), 2);

  // Off, and on again with the same text: fetched at once.
  service_->update(false, url);
  EXPECT_FALSE(service_->isRunning());
  // The 3000 seconds spent off add no request; the count reaches 3 only through the fetch made on
  // switching on.
  clock_.advance(3000s);
  server_.route("/feed.xml", 200, rssWithItems(2, "Again"), "application/rss+xml");
  service_->update(true, url);
  ASSERT_TRUE(waitForTicker(headlines(2, "Again")));
  EXPECT_EQ(requestsFor("/feed.xml"), 3);

  // Clearing the field stops the timer and keeps the ticker and the cached address.
  service_->update(true, QStringLiteral(" \n"));
  EXPECT_FALSE(service_->isRunning());
  EXPECT_EQ(timers_.liveTimers(), 0);
  EXPECT_EQ(service_->cachedURLString(), url);
  EXPECT_EQ(service_->displayText(), headlines(2, "Again"));
  EXPECT_EQ(storedTicker(), headlines(2, "Again"));
  EXPECT_FALSE(service_->lastError());
}

TEST_F(RSSFeedServiceTest, AnErrorStatusIsAFailureEvenWithAFeedForABody) {
  server_.route("/gone.xml", 404, rssWithItems(3), "application/rss+xml");
  store_->setString("rssFeedDisplayText", "Earlier headline");
  makeService();
  // The 404 body is a valid feed, yet it must not replace the earlier ticker.
  service_->update(true, server_.url("/gone.xml").toString());
  ASSERT_TRUE(waitUntil([&] { return service_->lastError().has_value(); }));
  EXPECT_EQ(*service_->lastError(), "Feed unavailable: the server answered with HTTP status 404");
  EXPECT_EQ(service_->displayText(), "Earlier headline");
  EXPECT_EQ(storedTicker(), "Earlier headline");
}

TEST_F(RSSFeedServiceTest, AtomEntriesMakeTheTicker) {
  server_.route("/atom.xml", 200,
                R"(<feed xmlns="http://www.w3.org/2005/Atom"><title>Site</title>)"
                R"(<entry><title>First entry</title></entry><entry><title>Second entry</title></entry></feed>)",
                "application/atom+xml");
  makeService();
  service_->refresh(server_.url("/atom.xml").toString());
  // refresh() fetches the given address directly; Atom <entry> titles are read like RSS <item>
  // titles.
  EXPECT_TRUE(waitForTicker(QStringLiteral("\u2068First entry\u2069") + kSeparator +
                            QStringLiteral("\u2068Second entry\u2069")));
}

struct FeedFailureCase {
  const char* name;
  const char* address;  // {server}: the test server's base; {closed}: a port where nothing listens
  int status;
  QByteArray body;
  const char* expectedError;
  // False when nothing reaches this server: either the text is refused as an invalid URL or it
  // points at the closed port.
  bool reachesServer;
};

void PrintTo(const FeedFailureCase& failureCase, std::ostream* out) {
  *out << failureCase.name;
}

class RSSFeedFailureTest : public RSSFeedServiceTest, public ::testing::WithParamInterface<FeedFailureCase> {};

TEST_P(RSSFeedFailureTest, KeepsThePreviousTickerAndSaysWhy) {
  const FeedFailureCase& failure = GetParam();
  makeService();
  service_->update(true, server_.url("/feed.xml").toString());
  ASSERT_TRUE(waitForTicker(headlines(12)));
  server_.route("/bad", failure.status, failure.body, "application/xml");

  // "{server}" becomes the test server's base and "{closed}" the fixture's refused address, so the
  // cases need no fixed ports.
  const QString address = QString::fromUtf8(failure.address)
                              .replace(QStringLiteral("{server}"), server_.url("").toString())
                              .replace(QStringLiteral("{closed}"), closedAddress());
  // Taken after the good feed has loaded, so later requests can be counted against it.
  const qsizetype before = server_.requests().size();
  service_->update(true, address);
  const QString expected = QStringLiteral("Feed unavailable: ") + QString::fromUtf8(failure.expectedError);
  ASSERT_TRUE(waitUntil([&] { return service_->lastError() == expected; }))
      << service_->lastError().value_or("").toStdString();
  EXPECT_EQ(service_->displayText(), headlines(12));
  EXPECT_EQ(storedTicker(), headlines(12));
  // A failing address is still cached, so later ticks retry it.
  EXPECT_EQ(service_->cachedURLString(), address);
  if (!failure.reachesServer) {
    fence();
    EXPECT_EQ(server_.requests().size(), before + 1) << "only the fence was asked";
  }
}

// Error statuses fail whatever the body holds; HTML on a 200 cannot be read as a feed. A
// CDATA-only title and a blank title give no headlines. 10 << 20 is 10,485,760 spaces after a
// one-item feed, so that body passes the 10 MiB cap. The file and ftp schemes, and text without a
// scheme, are reported as invalid URLs before any request is sent.
INSTANTIATE_TEST_SUITE_P(
    Feeds, RSSFeedFailureTest,
    ::testing::Values(FeedFailureCase{"HtmlErrorPage", "{server}/bad", 500, "<html><body><p>Oops<br></body></html>",
                                      "the server answered with HTTP status 500", true},
                      FeedFailureCase{"FeedOnAnErrorStatus", "{server}/bad", 503, rssWithItems(2, "Stale"),
                                      "the server answered with HTTP status 503", true},
                      FeedFailureCase{"HtmlPageWithSuccess", "{server}/bad", 200,
                                      "<html><body><p>Oops<br></body></html>", "couldn't read that feed", true},
                      FeedFailureCase{
                          "NoHeadlines", "{server}/bad", 200,
                          "<rss><channel><title>Only a channel</title><item><title><![CDATA[Hidden]]></title></item>"
                          "<item><title>  </title></item></channel></rss>",
                          "feed has no headlines", true},
                      FeedFailureCase{"BodyAboveTenMebibytes", "{server}/bad", 200,
                                      rssWithItems(1) + QByteArray((10 << 20), ' '), "response too large", true},
                      FeedFailureCase{"ConnectionRefused", "{closed}/feed.xml", 0, {}, "Connection refused", false},
                      FeedFailureCase{"FileURL", "file:///etc/hostname", 0, {}, "invalid URL", false},
                      FeedFailureCase{"FtpURL", "ftp://127.0.0.1/feed.xml", 0, {}, "invalid URL", false},
                      FeedFailureCase{"NoScheme", "example.invalid/feed.xml", 0, {}, "invalid URL", false}),
    [](const ::testing::TestParamInfo<FeedFailureCase>& info) { return std::string(info.param.name); });

// A server that sends without end and without a length: the fetch stops as soon as it passes the feed's 10 MiB,
// having taken in little more and held little more than it, and says so.
TEST_F(RSSFeedServiceTest, AnEndlessFeedStopsAtItsCap) {
  // 10 << 20 bytes = 10 MiB, the feed's size cap.
  constexpr qint64 kCap = 10LL << 20;
  vidlark::test::HttpTestServerThread endless;
  vidlark::test::HttpTestServer::Response response;
  response.contentType = "application/rss+xml";
  response.body = rssWithItems(1);
  // 1 << 30 bytes, a hundred times the cap, so only an early stop can meet the bounds below.
  response.streamedBytes = 1LL << 30;
  endless.route("/endless.xml", response);
  makeService();
  // A first fetch loads what every later one shares (the network and certificate code).
  service_->update(true, server_.url("/fence.xml").toString());
  // This warm-up fetch keeps the one-time cost of loading network code out of the memory measured
  // below.
  ASSERT_TRUE(waitUntil([&] { return !service_->displayText().isEmpty() && !service_->lastError(); }));
  vidlark::test::PeakMemory::reset();
  const qint64 residentBefore = vidlark::test::PeakMemory::residentBytes();
  service_->update(true, endless.url("/endless.xml").toString());
  ASSERT_TRUE(
      waitUntil([&] { return service_->lastError() == QStringLiteral("Feed unavailable: response too large"); }, 30s))
      << service_->lastError().value_or("").toStdString();
  // Peak memory may grow by at most the cap plus 8 MiB of slack over what was resident before, so
  // the body must not be buffered far beyond the cap.
  EXPECT_LT(vidlark::test::PeakMemory::peakBytes() - residentBefore, kCap + (8LL << 20));
  // The server may have sent at most the cap plus 1 MiB plus what the system's socket buffers
  // hold, so reading stopped soon after the cap.
  EXPECT_LT(endless.bytesStreamed(), kCap + (1LL << 20) + vidlark::test::HttpTestServer::systemBufferBytes());
}

TEST_F(RSSFeedServiceTest, TextThatMakesNoURLStopsWithoutAMessage) {
  makeService();
  const QString url = server_.url("/feed.xml").toString();
  service_->update(true, url);
  ASSERT_TRUE(waitForTicker(headlines(12)));
  // A space in the host and a bad percent escape make no URL at all. Unlike
  // "example.invalid/feed.xml", which is cached and reported as an invalid URL, this text stops
  // the service with no message and leaves the old address cached.
  service_->update(true, QStringLiteral("http://exa mple.com/%zz"));
  EXPECT_FALSE(service_->isRunning());
  EXPECT_EQ(service_->cachedURLString(), url);
  EXPECT_FALSE(service_->lastError());
  fence();
  // Still one request: the refused text sent nothing, and stopping cancelled the timer before any
  // refetch.
  EXPECT_EQ(requestsFor("/feed.xml"), 1);
}

}  // namespace
}  // namespace vidlark::lowerthird
