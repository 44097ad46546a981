/*
 * Exercises Fetcher against local HTTP and HTTPS test servers: each policy rule, the body cap
 * under an endless stream, refused addresses, untrusted certificates, connection errors, streaming
 * into a sink, cancellation, callback context lifetime and cookies. The FetcherTest fixture owns a
 * test certificate, a plain and a TLS HttpTestServer, one Fetcher and a QObject used as the
 * callback context. Most tests route answers on a server, call fetch(), which starts a get and
 * waits for its single completion, then check the FetchResult and what the server recorded.
 */
#include <gtest/gtest.h>

#include <QTcpServer>

#include <functional>
#include <memory>
#include <optional>

#include "platform/net/Fetcher.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TestCertificate.h"

namespace vidlark::net {
namespace {

using namespace std::chrono_literals;
using test::HttpTestServer;
using test::waitUntil;
using Kind = FetchFailure::Kind;

// A 302 whose Location is given verbatim; the tests point it at a next hop, at the other server or
// at a file URL.
HttpTestServer::Response redirectTo(const QByteArray& location) {
  HttpTestServer::Response response;
  response.status = 302;
  response.headers = {{"Location", location}};
  return response;
}

class FetcherTest : public ::testing::Test {
 protected:
  // secure_ reads certificate_'s server configuration here, which works only because certificate_
  // is declared before secure_; members are built in declaration order, so moving the fields would
  // hand secure_ an unbuilt certificate.
  FetcherTest() : certificate_(test::TestCertificate::make()), secure_(certificate_.serverConfiguration()) {}

  // http and https, a few redirects, a small cap, the test's certificate trusted.
  FetchPolicy web() const {
    // The numbers line up with the routes below: a 3-hop chain passes and a 4-hop chain fails, and
    // 1000-byte bodies pass while 1001-byte ones fail.
    FetchPolicy policy;
    policy.schemes = FetchPolicy::Schemes::httpOrHttps;
    policy.maxRedirects = 3;
    policy.maxBodyBytes = 1000;
    policy.totalTimeout = 60s;
    // Trusts the fixture's certificate so secure_ can be reached; the untrusted-certificate test
    // clears this list.
    policy.extraCaCertificates = {certificate_.certificate};
    return policy;
  }

  FetchPolicy httpsOnly() const {
    // Built on web() so the cap, time limit and trusted certificate stay the same and only the
    // allowed schemes narrow.
    FetchPolicy policy = web();
    policy.schemes = FetchPolicy::Schemes::httpsOnly;
    return policy;
  }

  // Fetches and waits for the one completion.
  FetchResult fetch(const QUrl& url, const FetchPolicy& policy) {
    std::optional<FetchResult> result;
    // Counting calls catches a second completion delivered before the wait ends.
    int calls = 0;
    fetcher_.get(url, policy, &context_, [&](const FetchResult& r) {
      result = r;
      ++calls;
    });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 10s));
    EXPECT_EQ(calls, 1);
    // If nothing arrived, a default result is returned so the caller's expectations fail instead
    // of reading an empty optional.
    return result.value_or(FetchResult{});
  }

  // A chain of `hops` redirects on `server` under `prefix`, ending at /ok.
  static QUrl chain(HttpTestServer& server, const QString& prefix, int hops) {
    // For prefix "/hop" and hops 3: /hop0 redirects to /hop1, /hop1 to /hop2, /hop2 to /ok, and
    // the URL of /hop0 is returned, so hops equals the number of redirects followed.
    for (int i = 0; i < hops; ++i) {
      const QString next = i + 1 < hops ? prefix + QString::number(i + 1) : QStringLiteral("/ok");
      server.route(prefix + QString::number(i), redirectTo(next.toLatin1()));
    }
    return server.url(prefix + QStringLiteral("0"));
  }

  test::TestCertificate certificate_;
  HttpTestServer plain_;
  HttpTestServer secure_;
  Fetcher fetcher_;
  QObject context_;
};

// Every policy rule once: what the rule lets through comes back whole, what it stops fails with its reason and
// without a body.
TEST_F(FetcherTest, EachPolicyRuleHoldsOnce) {
  // Both servers get the same routes so the https cases meet the same answers as the http ones.
  for (HttpTestServer* server : {&plain_, &secure_}) {
    server->route("/ok", 200, "fine");
    server->route("/broken", 500, "<rss/>");
    server->route("/at-cap", 200, QByteArray(1000, 'a'));
    server->route("/over-cap", 200, QByteArray(1001, 'a'));
    server->route("/to-file", redirectTo("file:///etc/hostname"));
  }
  HttpTestServer::Response undeclared;
  undeclared.body = QByteArray(1001, 'u');
  // With no Content-Length, the cap has to be enforced on the bytes counted as they arrive, not on
  // a declared size.
  undeclared.declaresLength = false;
  plain_.route("/over-cap-undeclared", undeclared);
  HttpTestServer::Response cutOff;
  cutOff.body = QByteArray(500, 'c');
  cutOff.declaresLength = false;
  // The header promises 900 bytes but only 500 are sent; turning off the server's own length keeps
  // this header as the only declared size.
  cutOff.headers = {{"Content-Length", "900"}};
  plain_.route("/cut-off", cutOff);
  HttpTestServer::Response slow;
  slow.body = "late";
  // Three seconds exceeds the 100 ms limits below but stays well inside fetch()'s 10 s wait.
  slow.delay = 3s;
  plain_.route("/slow", slow);
  // /after-downgrade has no route; the check after the loop shows the refused redirect never
  // reached plain_.
  secure_.route("/to-http", redirectTo(plain_.url("/after-downgrade").toEncoded()));
  plain_.route("/to-https", redirectTo(secure_.url("/ok").toEncoded()));

  FetchPolicy noRedirects = web();
  noRedirects.maxRedirects = 0;
  FetchPolicy totalLimit = web();
  // One policy limits the whole transfer and the other the silence between data; both stop /slow
  // before its headers arrive, hence status 0.
  totalLimit.totalTimeout = 100ms;
  FetchPolicy idleLimit = web();
  idleLimit.idleTimeout = 100ms;

  struct Case {
    const char* name;
    QUrl url;
    FetchPolicy policy;
    std::optional<Kind> failure;  // none: a complete answer with `body`
    QByteArray body;
    int status;
  };
  // "/missing" has no route and relies on the server's 404 "not found"; refused or over-limit
  // cases keep the status already received but never a body.
  const Case cases[] = {
      {"answer", plain_.url("/ok"), web(), std::nullopt, "fine", 200},
      {"error status keeps its body", plain_.url("/missing"), web(), std::nullopt, "not found", 404},
      {"server error keeps its body", plain_.url("/broken"), web(), std::nullopt, "<rss/>", 500},
      {"https", secure_.url("/ok"), httpsOnly(), std::nullopt, "fine", 200},
      {"redirects up to the limit", chain(plain_, "/hop", 3), web(), std::nullopt, "fine", 200},
      {"https redirects under https only", chain(secure_, "/hop", 2), httpsOnly(), std::nullopt, "fine", 200},
      {"redirect from http up to https", plain_.url("/to-https"), web(), std::nullopt, "fine", 200},
      {"one redirect too many", chain(plain_, "/far", 4), web(), Kind::tooManyRedirects, {}, 302},
      {"any redirect when none are allowed", chain(plain_, "/one", 1), noRedirects, Kind::tooManyRedirects, {}, 302},
      {"redirect from https down to http", secure_.url("/to-http"), web(), Kind::refusedRedirect, {}, 302},
      {"redirect to a file", plain_.url("/to-file"), web(), Kind::refusedRedirect, {}, 302},
      {"redirect to a file under https only", secure_.url("/to-file"), httpsOnly(), Kind::refusedRedirect, {}, 302},
      {"body at the cap", plain_.url("/at-cap"), web(), std::nullopt, QByteArray(1000, 'a'), 200},
      {"declared body over the cap", plain_.url("/over-cap"), web(), Kind::tooLarge, {}, 200},
      {"undeclared body over the cap", plain_.url("/over-cap-undeclared"), web(), Kind::tooLarge, {}, 200},
      {"body cut off before its declared end", plain_.url("/cut-off"), web(), Kind::transport, {}, 200},
      {"total time limit", plain_.url("/slow"), totalLimit, Kind::timedOut, {}, 0},
      {"idle time limit", plain_.url("/slow"), idleLimit, Kind::timedOut, {}, 0},
  };
  for (const Case& c : cases) {
    const FetchResult result = fetch(c.url, c.policy);
    EXPECT_EQ(result.httpStatus, c.status) << c.name;
    EXPECT_EQ(result.body, c.body) << c.name;
    if (c.failure) {
      ASSERT_TRUE(result.failure.has_value()) << c.name;
      EXPECT_EQ(result.failure->kind, *c.failure) << c.name;
      // Only transport failures carry detail text; every other kind leaves it empty.
      EXPECT_EQ(result.failure->kind == Kind::transport, !result.failure->detail.isEmpty()) << c.name;
    } else {
      EXPECT_TRUE(result.isComplete()) << c.name << ": " << result.failure->detail.toStdString();
    }
  }
  for (const HttpTestServer::Request& request : plain_.requests()) {
    EXPECT_NE(request.target, "/after-downgrade") << "a refused redirect is never sent";
  }
  // Every request the Fetcher sent, on either server, is a GET without a body.
  for (const HttpTestServer* server : {&plain_, &secure_}) {
    for (const HttpTestServer::Request& request : server->requests()) {
      EXPECT_EQ(request.method, "GET");
      EXPECT_TRUE(request.body.isEmpty());
    }
  }
}

// A server that sends without end and without a length, at its own pace: the transfer stops as soon as the count
// passes the cap, the server gets to send no more than the cap and what the system buffers between the two ends,
// and the process never holds much more than the body kept so far. The caps are those of the weather, the feeds
// and the library's downloads.
TEST_F(FetcherTest, AnEndlessBodyStopsAtTheCapWithoutPilingUpInMemory) {
  constexpr qint64 kMiB = 1 << 20;
  // What the process may hold besides the body: the reply's read buffer, Qt's own buffers and the allocator's slack.
  constexpr qint64 kHeldBesides = 8 * kMiB;
  // The most the server may send before the abort: for a 10 MiB cap, 11 MiB plus whatever the
  // system buffers between the two ends.
  const auto mostSent = [](qint64 cap) { return cap + kMiB + HttpTestServer::systemBufferBytes(); };
  test::HttpTestServerThread server;
  HttpTestServer::Response endless;
  // 1 GiB is far beyond the largest cap of 50 MiB, so only the cap can end the transfer.
  endless.streamedBytes = 1024 * kMiB;
  server.route("/endless", endless);
  for (const qint64 cap : {1 * kMiB, 10 * kMiB, 50 * kMiB}) {
    FetchPolicy policy = web();
    policy.maxBodyBytes = cap;
    // bytesStreamed counts across all caps, so each round works with the difference from this
    // start.
    const qint64 sentBefore = server.bytesStreamed();
    // Reset so the peak reflects only this round's fetch.
    test::PeakMemory::reset();
    const qint64 residentBefore = test::PeakMemory::residentBytes();
    const FetchResult result = fetch(server.url("/endless"), policy);
    const qint64 growth = test::PeakMemory::peakBytes() - residentBefore;
    const qint64 sentByTheEnd = server.bytesStreamed() - sentBefore;
    ASSERT_TRUE(result.failure.has_value()) << cap;
    EXPECT_EQ(result.failure->kind, Kind::tooLarge) << cap;
    EXPECT_TRUE(result.body.isEmpty()) << cap;
    // More than the cap shows the transfer ended at the cap and not earlier.
    EXPECT_GT(sentByTheEnd, cap) << cap;
    EXPECT_LT(sentByTheEnd, mostSent(cap)) << cap;
    EXPECT_LT(growth, cap + kHeldBesides) << cap;
    // The abort closes the connection, which stops the server.
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }, 10s)) << cap;
    // Checked again once the connection has closed, so no bytes went out after the abort was seen.
    EXPECT_LT(server.bytesStreamed() - sentBefore, mostSent(cap)) << cap;
  }
}

TEST_F(FetcherTest, RefusesAddressesOutsideThePolicyWithoutSendingAnything) {
  const quint16 port = plain_.port();
  struct Case {
    QString url;
    FetchPolicy policy;
  };
  // Other schemes, a missing scheme, a bare path, an empty host, a scheme without authority, an
  // empty URL, and plain http under an https-only policy.
  const Case cases[] = {
      {QStringLiteral("file:///etc/hostname"), web()},
      {QStringLiteral("ftp://127.0.0.1:%1/feed").arg(port), web()},
      {QStringLiteral("data:text/plain,hello"), web()},
      {QStringLiteral("127.0.0.1:%1/feed").arg(port), web()},
      {QStringLiteral("/feed"), web()},
      {QStringLiteral("http:///nohost"), web()},
      {QStringLiteral("https:feed"), web()},
      {QString(), web()},
      {plain_.url("/ok").toString(), httpsOnly()},
  };
  for (const Case& c : cases) {
    // The static check and an actual get must agree: the get completes with refusedAddress instead
    // of sending.
    EXPECT_FALSE(Fetcher::isFetchable(QUrl(c.url), c.policy)) << c.url.toStdString();
    const FetchResult result = fetch(QUrl(c.url), c.policy);
    ASSERT_TRUE(result.failure.has_value()) << c.url.toStdString();
    EXPECT_EQ(result.failure->kind, Kind::refusedAddress) << c.url.toStdString();
  }
  // Scheme matching ignores case; isFetchable only inspects the URL, so this host is never
  // contacted.
  EXPECT_TRUE(Fetcher::isFetchable(QUrl("HTTPS://example.invalid/a"), httpsOnly()));
  // No case reached plain_, not even the ftp URL aimed at its port.
  EXPECT_TRUE(plain_.requests().isEmpty());
}

TEST_F(FetcherTest, AnUntrustedCertificateStopsTheRequestBeforeItIsSent) {
  secure_.route("/ok", 200, "fine");
  FetchPolicy policy = httpsOnly();
  policy.extraCaCertificates.clear();
  // Without the extra certificate the handshake fails, and secure_ recording no request shows
  // nothing was sent over it.
  const FetchResult result = fetch(secure_.url("/ok"), policy);
  ASSERT_TRUE(result.failure.has_value());
  EXPECT_EQ(result.failure->kind, Kind::transport);
  EXPECT_TRUE(secure_.requests().isEmpty());
}

TEST_F(FetcherTest, ReportsAConnectionFailureInTheSystemsWords) {
  quint16 closedPort = 0;  // free a moment ago: nothing listens there
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // The probe closes at the end of the block, leaving the port with no listener.
    closedPort = probe.serverPort();
  }
  const FetchResult result = fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort)), web());
  ASSERT_TRUE(result.failure.has_value());
  EXPECT_EQ(result.failure->kind, Kind::transport);
  // The detail is the system's own wording, compared exactly.
  EXPECT_EQ(result.failure->detail, "Connection refused");
  EXPECT_EQ(result.httpStatus, 0);
}

TEST_F(FetcherTest, StreamsChunksToTheSinkWhichMayStopTheTransfer) {
  plain_.route("/data", 200, QByteArray(900, 'd'));
  // The sink sets an error every time; it only shows up in the result when the sink returns false.
  for (const bool accept : {true, false}) {
    QByteArray received;
    std::optional<FetchResult> result;
    fetcher_.stream(
        plain_.url("/data"), web(), &context_,
        [&](const QByteArray& chunk, QString& error) {
          received += chunk;
          error = QStringLiteral("disk full");
          return accept;
        },
        [&](const FetchResult& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10s));
    // Streamed data goes only to the sink, so the result's body is empty whether or not the sink
    // accepted it.
    EXPECT_TRUE(result->body.isEmpty());
    if (accept) {
      EXPECT_TRUE(result->isComplete());
      EXPECT_EQ(received, QByteArray(900, 'd'));
    } else {
      ASSERT_TRUE(result->failure.has_value());
      EXPECT_EQ(result->failure->kind, Kind::refusedBySink);
      EXPECT_EQ(result->failure->detail, "disk full");
    }
  }
}

TEST_F(FetcherTest, AbortAllCompletesEveryTransferAsCancelled) {
  HttpTestServer::Response slow;
  slow.body = "late";
  slow.delay = 3s;
  plain_.route("/slow", slow);
  std::vector<FetchResult> results;
  for (int i = 0; i < 2; ++i) {
    // Two requests in flight at once; waiting until the server has seen both makes abortAll act on
    // live transfers.
    fetcher_.get(plain_.url("/slow"), web(), &context_, [&](const FetchResult& r) { results.push_back(r); });
  }
  ASSERT_TRUE(waitUntil([&] { return plain_.requests().size() == 2; }));
  fetcher_.abortAll();
  ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
  for (const FetchResult& result : results) {
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->kind, Kind::cancelled);
  }
}

TEST_F(FetcherTest, NeverCallsBackOnceTheContextIsGone) {
  plain_.route("/ok", 200, "fine");
  auto context = std::make_unique<QObject>();
  bool called = false;
  fetcher_.get(plain_.url("/ok"), web(), context.get(), [&](const FetchResult&) { called = true; });
  // Refused without sending, yet its completion also must not reach the destroyed context.
  fetcher_.get(QUrl("file:///x"), web(), context.get(), [&](const FetchResult&) { called = true; });
  // Destroyed before any wait, while both requests are still pending.
  context.reset();
  // A later request with a live context finishing shows the first ones had their chance to call back.
  EXPECT_TRUE(fetch(plain_.url("/ok"), web()).isComplete());
  EXPECT_FALSE(called);
}

TEST_F(FetcherTest, CookiesAreKeptOnlyWhereThePolicySaysSo) {
  HttpTestServer::Response setsCookie;
  setsCookie.body = "hello";
  setsCookie.headers = {{"Set-Cookie", "visit=1; Path=/"}};
  plain_.route("/set", setsCookie);
  plain_.route("/ok", 200, "fine");
  for (const bool keeps : {false, true}) {
    FetchPolicy policy = web();
    policy.keepsCookiesAndCredentials = keeps;
    // A fresh Fetcher per round, so a cookie kept in the true round cannot come from an earlier
    // round's state.
    Fetcher fetcher;
    for (const char* path : {"/set", "/ok"}) {
      bool done = false;
      fetcher.get(plain_.url(path), policy, &context_, [&](const FetchResult&) { done = true; });
      ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    // The last request is /ok; the cookie header is empty when the first answer's cookie was not
    // kept.
    EXPECT_EQ(plain_.requests().last().headers.value("cookie"), keeps ? "visit=1" : "") << keeps;
  }
}

}  // namespace
}  // namespace vidlark::net
