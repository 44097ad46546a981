/*
 * Tests the HTTP fetcher's single-GET contract against a local test server. Any HTTP status counts
 * as a success carrying its body. Non-HTTP schemes and host-less URLs are refused before any
 * connection is made. A body cap and a transfer time limit apply, transport and certificate
 * failures are reported, and a callback is dropped once its context object is gone. Most tests go
 * through the fixture's fetch helper, which spins the event loop until the one callback arrives.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QTcpServer>

#include <memory>
#include <optional>

#include "lowerthird/HttpFetcher.h"
#include "tests/lowerthird/QtPrinters.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TestCertificate.h"

namespace vidlark::lowerthird {
namespace {

using namespace std::chrono_literals;
using test::HttpTestServer;
using test::waitUntil;

class HttpFetcherTest : public ::testing::Test {
 protected:
  // Fetches and waits for the one callback.
  HttpFetchResult fetch(const QUrl& url, HttpFetcher::Limits limits = {1024, 60s}) {
    // Filled by the callback and polled by the wait; if no callback comes within 10 s, the wait
    // fails and the value stays empty.
    std::optional<HttpFetchResult> result;
    // Counted so the test fails if the callback has run more than once by the time the wait ends.
    int calls = 0;
    // &context_ is the object whose lifetime gates delivery of the callback.
    fetcher_.get(url, limits, &context_, [&](const HttpFetchResult& r) {
      result = r;
      ++calls;
    });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 10s));
    EXPECT_EQ(calls, 1);
    // On a timeout a default result is returned, so the caller's own assertions fail rather than
    // crash on an empty optional.
    return result.value_or(HttpFetchResult{});
  }

  HttpTestServer server_;
  HttpFetcher fetcher_;
  // Declared last, so it is destroyed first, before the fetcher and the server.
  QObject context_;
};

// succeeded() means a response arrived, not a 2xx status: 200, 404 and 500 all succeed and carry
// the body as sent.
TEST_F(HttpFetcherTest, UsesTheBodyWhateverTheStatus) {
  server_.route("/ok", 200, "fine");
  server_.route("/error", 500, "<rss/>");
  const HttpFetchResult ok = fetch(server_.url("/ok"));
  // No route matches /missing, and the test server answers it with 404 and the body "not found".
  const HttpFetchResult missing = fetch(server_.url("/missing"));
  const HttpFetchResult error = fetch(server_.url("/error"));
  ASSERT_TRUE(ok.succeeded());
  EXPECT_EQ(*ok.body, "fine");
  EXPECT_EQ(ok.httpStatus, 200);
  ASSERT_TRUE(missing.succeeded());
  EXPECT_EQ(*missing.body, "not found");
  EXPECT_EQ(missing.httpStatus, 404);
  ASSERT_TRUE(error.succeeded());
  EXPECT_EQ(*error.body, "<rss/>");
  // Three requests reached the server, the first a plain GET with an empty body.
  ASSERT_EQ(server_.requests().size(), 3);
  EXPECT_EQ(server_.requests()[0].method, "GET");
  EXPECT_EQ(server_.requests()[0].body, "");
}

TEST_F(HttpFetcherTest, RefusesEveryOtherSchemeWithoutSendingAnything) {
  // The ftp and scheme-less URLs point at the live server's port, so an empty request log proves
  // they were refused without being sent.
  const quint16 port = server_.port();
  for (const QString& text :
       {QStringLiteral("file:///etc/hostname"), QStringLiteral("ftp://127.0.0.1:%1/feed").arg(port),
        QStringLiteral("data:text/plain,hello"), QStringLiteral("127.0.0.1:%1/feed").arg(port), QStringLiteral("/feed"),
        QStringLiteral("http:///nohost"), QString()}) {
    // QString() gives an empty QUrl, which must be refused the same way.
    const HttpFetchResult result = fetch(QUrl(text));
    EXPECT_FALSE(result.succeeded()) << text.toStdString();
    EXPECT_EQ(result.errorDescription, "invalid URL") << text.toStdString();
  }
  EXPECT_TRUE(server_.requests().isEmpty());
}

// The cap is inclusive: at a limit of 1000, a 1000-byte body passes and a 1001-byte body fails.
TEST_F(HttpFetcherTest, RefusesABodyAboveTheCapAndKeepsOneAtIt) {
  server_.route("/at", 200, QByteArray(1000, 'a'));
  server_.route("/above", 200, QByteArray(1001, 'a'));
  const HttpFetchResult at = fetch(server_.url("/at"), {1000, 60s});
  const HttpFetchResult above = fetch(server_.url("/above"), {1000, 60s});
  ASSERT_TRUE(at.succeeded());
  EXPECT_EQ(at.body->size(), 1000);
  EXPECT_FALSE(above.succeeded());
  EXPECT_EQ(above.errorDescription, "response too large");
}

TEST_F(HttpFetcherTest, GivesUpWhenTheTransferOutlastsItsLimit) {
  HttpTestServer::Response slow;
  slow.body = "late";
  slow.delay = 3s;
  server_.route("/slow", slow);
  // The 100 ms limit ends the wait long before the server's 3 s delay is over.
  const HttpFetchResult result = fetch(server_.url("/slow"), {1024, 100ms});
  EXPECT_FALSE(result.succeeded());
  EXPECT_EQ(result.errorDescription, "request timed out");
}

TEST_F(HttpFetcherTest, ReportsTransportFailuresInTheSystemsWords) {
  // A port that was free a moment ago: nothing listens there.
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    // Port 0 lets the system pick a free port; the probe closes it when it leaves scope.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  const HttpFetchResult refused = fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/feed").arg(closedPort)));
  EXPECT_FALSE(refused.succeeded());
  // With no response at all, the status stays 0.
  EXPECT_EQ(refused.httpStatus, 0);
  EXPECT_EQ(refused.errorDescription, "Connection refused");
}

TEST_F(HttpFetcherTest, VerifiesCertificates) {
  const test::TestCertificate certificate = test::TestCertificate::make();
  // The fetcher does not trust this certificate, so the TLS handshake fails before any HTTP
  // request is sent.
  HttpTestServer secure(certificate.serverConfiguration());
  secure.route("/feed", 200, "<rss/>");
  const HttpFetchResult result = fetch(secure.url("/feed"));
  EXPECT_FALSE(result.succeeded());
  EXPECT_FALSE(result.errorDescription.isEmpty());
  EXPECT_TRUE(secure.requests().isEmpty()) << "no request may go out over an unverified connection";
}

TEST_F(HttpFetcherTest, NeverCallsBackWhenTheContextIsGone) {
  server_.route("/ok", 200, "fine");
  // On the heap so it can be destroyed while both requests are still in flight.
  auto context = std::make_unique<QObject>();
  bool called = false;
  fetcher_.get(server_.url("/ok"), {1024, 60s}, context.get(), [&](const HttpFetchResult&) { called = true; });
  // Even the refused URL must not call back after the reset, so its refusal is not delivered
  // inside get().
  fetcher_.get(QUrl("file:///x"), {1024, 60s}, context.get(), [&](const HttpFetchResult&) { called = true; });
  context.reset();
  // A request with a live context, sent after, finishing shows the first had its chance to call back.
  const HttpFetchResult later = fetch(server_.url("/ok"));
  EXPECT_TRUE(later.succeeded());
  // Neither callback ran: not the network one, and not the refusal.
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace vidlark::lowerthird
