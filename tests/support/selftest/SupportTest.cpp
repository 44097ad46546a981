/*
 * Checks the test support helpers themselves: the environment variables a test process is expected
 * to start with, TempDir cleanup, the HTTP test server over plain and TLS connections, and the
 * private D-Bus session. The network tests drive Qt's event loop through waitUntil, because client
 * replies and server handling only happen while events are processed.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/support/DBusTestSession.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificate.h"

namespace vidlark::test {
namespace {

TEST(IsolatedEnvironmentTest, HomeAndXdgFoldersArePrivateTemporaryFolders) {
  // Each folder must exist, must not itself have vidlark in its name, and must sit in a parent
  // whose name contains vidlark-test-.
  for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    const char* value = std::getenv(name);
    ASSERT_NE(value, nullptr) << name;
    const std::filesystem::path path(value);
    EXPECT_TRUE(std::filesystem::is_directory(path)) << name;
    EXPECT_EQ(path.filename().string().find("vidlark"), std::string::npos);
    EXPECT_NE(path.parent_path().filename().string().find("vidlark-test-"), std::string::npos) << value;
  }
  const auto runtimePerms = std::filesystem::status(std::getenv("XDG_RUNTIME_DIR")).permissions();
  // Masking with perms::all keeps only the nine permission bits, which must be exactly read, write
  // and execute for the owner, 0700.
  EXPECT_EQ(runtimePerms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  EXPECT_STREQ(std::getenv("TZ"), "UTC");
  EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "offscreen");
}

TEST(TempDirTest, RemovesItsFolderWithContents) {
  std::filesystem::path kept;
  {
    TempDir dir;
    kept = dir.path();
    // A file and a nested folder show that removal is recursive, not just the removal of an empty
    // folder.
    std::ofstream(dir / "file.txt") << "x";
    std::filesystem::create_directories(dir / "a/b");
    ASSERT_TRUE(std::filesystem::exists(dir / "file.txt"));
  }
  // kept outlives the TempDir, so this looks at the path after the destructor ran.
  EXPECT_FALSE(std::filesystem::exists(kept));
}

struct Fetched {
  int status = 0;
  QByteArray body;
  bool done = false;
};

// Starts a GET and returns a shared result that the finished handler fills in; shared ownership
// keeps it alive for the handler whether or not the caller still holds it. The reply is the
// connection's context object, so the handler goes away with the reply.
std::shared_ptr<Fetched> fetch(QNetworkAccessManager& manager, const QUrl& url) {
  auto result = std::make_shared<Fetched>();
  QNetworkReply* reply = manager.get(QNetworkRequest(url));
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, result] {
    result->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result->body = reply->readAll();
    result->done = true;
    // deleteLater rather than delete, because the reply is still emitting finished when this runs.
    reply->deleteLater();
  });
  return result;
}

TEST(HttpTestServerTest, ServesRoutesUnknownPathsAndLogsRequests) {
  HttpTestServer server;
  server.route("/hello", 200, "world");
  server.route("/broken", 500, "oops");
  QNetworkAccessManager manager;

  auto hello = fetch(manager, server.url("/hello?x=1"));
  auto broken = fetch(manager, server.url("/broken"));
  auto missing = fetch(manager, server.url("/nothing"));
  // All three requests are in flight together, and none can finish until the event loop runs.
  ASSERT_TRUE(waitUntil([&] { return hello->done && broken->done && missing->done; }));

  EXPECT_EQ(hello->status, 200);
  EXPECT_EQ(hello->body, "world");
  EXPECT_EQ(broken->status, 500);
  EXPECT_EQ(broken->body, "oops");
  EXPECT_EQ(missing->status, 404);
  // Every request is logged, including the one answered with 404.
  ASSERT_EQ(server.requests().size(), 3);
  bool sawQuery = false;
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.method, "GET");
    // The logged target keeps the query string, although the route /hello matched without it.
    sawQuery = sawQuery || request.target == "/hello?x=1";
  }
  EXPECT_TRUE(sawQuery);
}

TEST(HttpTestServerTest, DelayedResponseArrivesAfterItsDelay) {
  HttpTestServer server;
  HttpTestServer::Response slow;
  slow.body = "late";
  slow.delay = std::chrono::milliseconds(150);
  server.route("/slow", slow);
  QNetworkAccessManager manager;
  auto result = fetch(manager, server.url("/slow"));
  // The 50 ms wait must end unanswered and the default 5 s wait must then see the reply, so the
  // response arrived neither at once nor never.
  EXPECT_FALSE(waitUntil([&] { return result->done; }, std::chrono::milliseconds(50)));
  ASSERT_TRUE(waitUntil([&] { return result->done; }));
  EXPECT_EQ(result->body, "late");
}

TEST(HttpTestServerTest, ServesHttpsTrustedOnlyThroughTheGivenCertificate) {
  const TestCertificate certificate = TestCertificate::make();
  // Given a TLS configuration, the server hands out https URLs, as the next check shows.
  HttpTestServer server(certificate.serverConfiguration());
  server.route("/secure", 200, "sealed");
  EXPECT_EQ(server.url("/secure").scheme(), "https");

  auto fetchWith = [&](QNetworkAccessManager& manager, bool trust) {
    QNetworkRequest request(server.url("/secure"));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (trust) {
      // Only the trusting request adds the self-signed certificate as a CA; the other keeps the
      // default CA list.
      tls.addCaCertificate(certificate.certificate);
    }
    request.setSslConfiguration(tls);
    auto result = std::make_shared<Fetched>();
    QNetworkReply* reply = manager.get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, result] {
      // Any network error, a rejected handshake included, is recorded as -1.
      result->status = reply->error() == QNetworkReply::NoError ? 200 : -1;
      result->body = reply->readAll();
      result->done = true;
      reply->deleteLater();
    });
    return result;
  };
  // Separate managers: a kept-alive connection would skip the second handshake.
  QNetworkAccessManager trustingManager;
  QNetworkAccessManager plainManager;
  auto trusted = fetchWith(trustingManager, true);
  ASSERT_TRUE(waitUntil([&] { return trusted->done; }));
  EXPECT_EQ(trusted->status, 200);
  EXPECT_EQ(trusted->body, "sealed");

  auto untrusted = fetchWith(plainManager, false);
  ASSERT_TRUE(waitUntil([&] { return untrusted->done; }));
  EXPECT_EQ(untrusted->status, -1) << "verification must reject an unknown certificate";
}

TEST(DBusTestSessionTest, PrivateBusAcceptsNamesAndGoesAway) {
  QString address;
  {
    DBusTestSession session;
    address = session.address();
    EXPECT_TRUE(address.startsWith("unix:")) << address.toStdString();
    // A named connection to the private bus's address, not to the default session bus.
    QDBusConnection bus = QDBusConnection::connectToBus(address, "selftest");
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.registerService("org.example.VidlarkSelfTest"));
    EXPECT_TRUE(bus.interface()->isServiceRegistered("org.example.VidlarkSelfTest").value());
    // Drops the named connection before the session object ends.
    QDBusConnection::disconnectFromBus("selftest");
  }
  // Ending the session also removes DBUS_SESSION_BUS_ADDRESS from this process's environment.
  EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  QDBusConnection gone = QDBusConnection::connectToBus(address, "selftest-after");
  // Connecting to the old address must fail once the bus is gone.
  EXPECT_FALSE(gone.isConnected());
  QDBusConnection::disconnectFromBus("selftest-after");
}

}  // namespace
}  // namespace vidlark::test
