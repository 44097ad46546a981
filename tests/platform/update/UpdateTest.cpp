/*
 * Tests the update path against a local HTTPS test server. A checker fetches a feed and its
 * detached signature, verifies them against the configured Ed25519 public keys and compares the
 * offered build with the current one. An installer downloads the payload and checks its length and
 * SHA-256 hash before keeping and opening it. A scheduler decides when automatic checks run, and a
 * controller drives checks and installs through a dialog. The fixture holds a test certificate, a
 * server configured with it, one signing key and a 100,000-byte payload. Each test routes paths on
 * the server, starts an asynchronous call and waits on its callback with waitUntil.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/evp.h>

#include <memory>
#include <optional>

#include "platform/update/SignatureVerifier.h"
#include "platform/update/UpdateChecker.h"
#include "platform/update/UpdateController.h"
#include "platform/update/UpdateDialog.h"
#include "platform/update/UpdateInstaller.h"
#include "platform/update/UpdateScheduler.h"
#include "platform/update/UpdateTexts.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificate.h"

// Declared in Qt's namespace so googletest finds it through QString's namespace and prints
// QStrings as quoted text in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace vidlark::update {
namespace {

using test::HttpTestServer;
using test::waitUntil;
using Outcome = UpdateCheckResult::Outcome;

// An Ed25519 key pair made for the test.
class SigningKey {
 public:
  // Each instance generates a fresh Ed25519 key, so two SigningKeys never share a key, which the
  // rotated-key and untrusted-key cases need.
  SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
  ~SigningKey() { EVP_PKEY_free(key_); }

  QByteArray publicKey() const {
    // An Ed25519 public key is 32 raw bytes.
    unsigned char raw[32];
    size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_, raw, &length);
    return QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(length));
  }

  QByteArray sign(const QByteArray& message) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 signatures are 64 bytes. The algorithm hashes internally, so no digest is passed and
    // the one-shot EVP_DigestSign is used.
    unsigned char signature[64];
    size_t length = sizeof signature;
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(context, signature, &length, reinterpret_cast<const unsigned char*>(message.constData()),
                   static_cast<size_t>(message.size()));
    EVP_MD_CTX_free(context);
    // Base64 is the form served as the feed's ".sig" file.
    return QByteArray(reinterpret_cast<const char*>(signature), static_cast<qsizetype>(length)).toBase64();
  }

 private:
  // Owned; freed in the destructor.
  EVP_PKEY* key_;
};

class UpdateTest : public ::testing::Test {
 protected:
  // certificate_ is declared before server_, so it is built first and its server configuration is
  // ready when the server is constructed.
  UpdateTest() : certificate_(test::TestCertificate::make()), server_(certificate_.serverConfiguration()) {
    payload_ = QByteArray(100'000, 'p');
  }

  // An empty key list means trust only the fixture's key. Build 10 is what offered builds are
  // compared against. The extra CA lets the client accept the test server's certificate. The 64
  // KiB feed limit is what the oversize case exceeds.
  UpdateConfiguration configuration(QList<QByteArray> keys = {}) const {
    UpdateConfiguration result;
    result.feedUrl = server_.url("/feed.json");
    result.publicKeys = keys.isEmpty() ? QList<QByteArray>{key_.publicKey()} : keys;
    result.currentVersion = "1.0.0";
    result.currentBuild = 10;
    result.extraCaCertificates = {certificate_.certificate};
    result.maxFeedBytes = 64 * 1024;
    return result;
  }

  // The declared length and hex SHA-256 come from the payload argument, so a test can declare one
  // payload and serve another. JSON numbers are doubles, hence the casts.
  QByteArray feed(qint64 build, const QByteArray& payload, const QString& path = "/download/vidlark_2.0.deb") const {
    QJsonObject object{
        {"version", "2.0.0"},
        {"build", static_cast<double>(build)},
        {"notes", "Faster frames."},
        {"url", server_.url(path).toString()},
        {"length", static_cast<double>(payload.size())},
        {"sha256", QString::fromLatin1(QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex())}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
  }

  // Signs exactly the bytes served, so any change to either route breaks verification.
  void serveFeed(const QByteArray& bytes, const SigningKey& signer) {
    server_.route("/feed.json", 200, bytes, "application/json");
    server_.route("/feed.json.sig", 200, signer.sign(bytes));
  }

  // The callback fires asynchronously. If it does not arrive within 10 seconds, the expectation
  // fails and a default result is returned.
  UpdateCheckResult check(const UpdateConfiguration& config) {
    UpdateChecker checker(config);
    std::optional<UpdateCheckResult> result;
    checker.check([&](const UpdateCheckResult& r) { result = r; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, std::chrono::seconds(10)));
    return result.value_or(UpdateCheckResult{});
  }

  test::TestCertificate certificate_;
  HttpTestServer server_;
  SigningKey key_;
  QByteArray payload_;
};

TEST_F(UpdateTest, OnlyAStrictlyNewerBuildIsOffered) {
  struct Case {
    qint64 build;
    Outcome expected;
  };
  // 11 is newer than the current build 10; 10 itself and the older 3 both count as up to date.
  for (const Case& c : {Case{11, Outcome::available}, Case{10, Outcome::upToDate}, Case{3, Outcome::upToDate}}) {
    serveFeed(feed(c.build, payload_), key_);
    const UpdateCheckResult result = check(configuration());
    EXPECT_EQ(result.outcome, c.expected) << "build " << c.build << ": " << result.reason.toStdString();
    if (c.expected == Outcome::available) {
      ASSERT_TRUE(result.update.has_value());
      EXPECT_EQ(result.update->build, 11);
      EXPECT_EQ(result.update->version, "2.0.0");
      EXPECT_EQ(result.update->notes, "Faster frames.");
    }
  }
}

// The feed signed by the new key passes when that key is trusted alongside the old one, and fails
// when only the old key is trusted.
TEST_F(UpdateTest, RotatedKeyListAcceptsAnyTrustedKey) {
  SigningKey newKey;
  serveFeed(feed(11, payload_), newKey);
  EXPECT_EQ(check(configuration({key_.publicKey(), newKey.publicKey()})).outcome, Outcome::available);
  EXPECT_EQ(check(configuration({key_.publicKey()})).outcome, Outcome::failed);
}

TEST_F(UpdateTest, AnythingNotProvablyGenuineIsAFailureNeverUpToDate) {
  const QByteArray good = feed(11, payload_);
  struct Case {
    const char* name;
    std::function<void()> setUp;
    QString reason;
  };
  SigningKey stranger;
  // An empty expected reason means only that some reason is given is checked.
  const Case cases[] = {
      {"one flipped byte",
       [&] {
         QByteArray flipped = good;
         // Flips the lowest bit of byte 5 while the signature still covers the original bytes.
         flipped[5] = static_cast<char>(flipped[5] ^ 0x01);
         server_.route("/feed.json", 200, flipped);
         server_.route("/feed.json.sig", 200, key_.sign(good));
       },
       UpdateTexts::badSignature()},
      {"missing signature",
       [&] {
         server_.route("/feed.json", 200, good);
         server_.route("/feed.json.sig", 404, "");
       },
       UpdateTexts::httpStatus(404)},
      {"signature that is not base64",
       [&] {
         server_.route("/feed.json", 200, good);
         server_.route("/feed.json.sig", 200, "%%%");
       },
       UpdateTexts::badSignature()},
      {"signed by an untrusted key", [&] { serveFeed(good, stranger); }, UpdateTexts::badSignature()},
      {"oversize feed", [&] { serveFeed(QByteArray(65 * 1024, ' ') + good, key_); }, UpdateTexts::tooLarge()},
      {"signed but unreadable", [&] { serveFeed("not json", key_); }, QString()},
      {"signed but with an http download",
       [&] {
         QByteArray insecure = good;
         // The URL scheme is changed before signing, so the signature is valid yet the plain-http
         // download is refused.
         insecure.replace("https://", "http://");
         serveFeed(insecure, key_);
       },
       QString()},
      {"redirect to a plain http address",
       [&] {
         HttpTestServer::Response redirect;
         redirect.status = 302;
         redirect.headers = {{"Location", "http://127.0.0.1:9/feed.json"}};
         server_.route("/feed.json", redirect);
       },
       UpdateTexts::insecureRedirect()},
  };
  // Each case overwrites the routes it needs before checking, so cases run in order on one server.
  for (const Case& c : cases) {
    c.setUp();
    const UpdateCheckResult result = check(configuration());
    EXPECT_EQ(result.outcome, Outcome::failed) << c.name;
    EXPECT_FALSE(result.reason.isEmpty()) << c.name;
    if (!c.reason.isEmpty()) {
      EXPECT_EQ(result.reason, c.reason) << c.name;
    }
  }
}

TEST_F(UpdateTest, RedirectsToOtherHttpsAddressesAreFollowed) {
  serveFeed(feed(11, payload_), key_);
  HttpTestServer::Response redirect;
  redirect.status = 302;
  // The chain is /moved.json, then the relative /moved-again.json, then the absolute /feed.json.
  // Signature routes exist for both the configured and the final address.
  redirect.headers = {{"Location", server_.url("/feed.json").toString().toLatin1()}};
  server_.route("/moved-again.json", redirect);
  redirect.headers = {{"Location", "/moved-again.json"}};
  server_.route("/moved.json", redirect);
  server_.route("/moved.json.sig", 200, key_.sign(feed(11, payload_)));
  UpdateConfiguration config = configuration();
  config.feedUrl = server_.url("/moved.json");
  EXPECT_EQ(check(config).outcome, Outcome::available);
}

// An empty feed URL, or an empty key list, each yield notConfigured, and the server must record no
// request at all.
TEST_F(UpdateTest, UnconfiguredBuildSaysSoWithoutAnyRequest) {
  UpdateConfiguration config = configuration();
  config.feedUrl = QUrl();
  const UpdateCheckResult result = check(config);
  EXPECT_EQ(result.outcome, Outcome::notConfigured);
  EXPECT_EQ(result.reason, UpdateTexts::notConfigured());
  config = configuration();
  config.publicKeys.clear();
  EXPECT_EQ(check(config).outcome, Outcome::notConfigured);
  EXPECT_TRUE(server_.requests().isEmpty());
}

struct InstallOutcome {
  UpdateInstaller::Result result;
  QStringList opened;
};

class UpdateInstallTest : public UpdateTest {
 protected:
  // The opener records each path and reports success. The result callback sets done, which
  // waitUntil polls for up to 10 seconds.
  InstallOutcome install(const UpdateFeed& offered) {
    InstallOutcome outcome;
    UpdateInstaller installer(configuration(), downloads_.path().c_str(), [&](const QString& path) {
      outcome.opened << path;
      return true;
    });
    bool done = false;
    installer.install(offered, [&](const UpdateInstaller::Result& r) {
      outcome.result = r;
      done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; }, std::chrono::seconds(10)));
    return outcome;
  }

  // The parsed feed declares the length and hash of declaredPayload, whatever the server later
  // serves.
  UpdateFeed offered(const QByteArray& declaredPayload) const {
    return *UpdateFeed::parse(feed(11, declaredPayload)).feed;
  }

  QStringList downloadsContents() const {
    // Hidden files are listed too, so a leftover dot-named temporary file would fail the emptiness
    // checks.
    return QDir(QString::fromStdString(downloads_.path().string())).entryList(QDir::Files | QDir::Hidden);
  }

  test::TempDir downloads_;
};

TEST_F(UpdateInstallTest, VerifiedDownloadIsKeptAndOpened) {
  server_.route("/download/vidlark_2.0.deb", 200, payload_, "application/octet-stream");
  const InstallOutcome outcome = install(offered(payload_));
  ASSERT_TRUE(outcome.result.ok) << outcome.result.error.toStdString();
  EXPECT_EQ(downloadsContents(), QStringList{"vidlark_2.0.deb"});
  ASSERT_EQ(outcome.opened.size(), 1);
  QFile file(outcome.opened.first());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), payload_);
}

TEST_F(UpdateInstallTest, RefusedDownloadsLeaveNothingBehindAndOpenNothing) {
  QByteArray tampered = payload_;
  tampered[10] = 'x';
  struct Case {
    const char* name;
    QByteArray served;
    QString reason;
  };
  // The tampered payload has the right length but one changed byte. An overlong body is reported
  // as too large, not as a length mismatch. A 500-byte body is a length mismatch.
  for (const Case& c : {Case{"wrong payload hash", tampered, UpdateTexts::checksumMismatch()},
                        Case{"longer than declared", payload_ + "extra", UpdateTexts::tooLarge()},
                        Case{"shorter than declared", payload_.left(500), UpdateTexts::lengthMismatch()}}) {
    server_.route("/download/vidlark_2.0.deb", 200, c.served, "application/octet-stream");
    const InstallOutcome outcome = install(offered(payload_));
    EXPECT_FALSE(outcome.result.ok) << c.name;
    EXPECT_EQ(outcome.result.error, c.reason) << c.name;
    EXPECT_TRUE(outcome.opened.isEmpty()) << c.name;
    EXPECT_TRUE(downloadsContents().isEmpty()) << c.name << ": " << downloadsContents().join(",").toStdString();
  }
}

// The name is the last path segment. A percent-encoded "../" must not yield a slash. An empty
// segment, or one starting with a dot, falls back to "vidlark-update-" plus the build.
TEST(UpdateInstallerTest, FileNameIsOnePathPieceFromTheAddress) {
  UpdateFeed feed;
  feed.build = 7;
  feed.downloadUrl = QUrl("https://example.invalid/a/b/vidlark_2.deb");
  EXPECT_EQ(UpdateInstaller::fileNameFor(feed), "vidlark_2.deb");
  feed.downloadUrl = QUrl("https://example.invalid/a/%2E%2E%2Fescape");
  EXPECT_FALSE(UpdateInstaller::fileNameFor(feed).contains('/'));
  feed.downloadUrl = QUrl("https://example.invalid/");
  EXPECT_EQ(UpdateInstaller::fileNameFor(feed), "vidlark-update-7");
  feed.downloadUrl = QUrl("https://example.invalid/.bashrc");
  EXPECT_EQ(UpdateInstaller::fileNameFor(feed), "vidlark-update-7");
}

// In-memory preferences: automatic checks on, and no last check time until one is set.
class MemoryPreferences : public UpdatePreferences {
 public:
  bool automaticallyChecksForUpdates() const override { return automatic; }
  std::optional<double> lastUpdateCheckTime() const override { return last; }
  void setLastUpdateCheckTime(double seconds) override { last = seconds; }

  bool automatic = true;
  std::optional<double> last;
};

// Start at 1,000,000 with no last check runs one check. One second short of kInterval later
// nothing runs; at exactly kInterval the second check runs. A clock moved back before the last
// check also makes a check due. With automatic checks off, ten intervals pass without one.
TEST(UpdateSchedulerTest, ChecksAtLaunchAndThenOnceADay) {
  MemoryPreferences preferences;
  double now = 1'000'000;
  int checks = 0;
  UpdateScheduler scheduler(
      preferences, [&] { return now; }, [&] { ++checks; });
  scheduler.start();
  EXPECT_EQ(checks, 1);
  scheduler.recordCheck();
  EXPECT_EQ(preferences.last, 1'000'000);

  now += UpdateScheduler::kInterval - 1;
  scheduler.poll();
  EXPECT_EQ(checks, 1);
  now += 1;
  scheduler.poll();
  EXPECT_EQ(checks, 2);
  scheduler.recordCheck();

  now -= 3 * UpdateScheduler::kInterval;  // clock set back: the check is due rather than stuck for days
  scheduler.poll();
  EXPECT_EQ(checks, 3);

  preferences.automatic = false;
  now += 10 * UpdateScheduler::kInterval;
  scheduler.poll();
  EXPECT_EQ(checks, 3);
}

// With automatic checks off, neither start nor poll runs a check.
TEST(UpdateSchedulerTest, NoLaunchCheckWhenAutomaticChecksAreOff) {
  MemoryPreferences preferences;
  preferences.automatic = false;
  int checks = 0;
  UpdateScheduler scheduler(
      preferences, [] { return 5.0; }, [&] { ++checks; });
  scheduler.start();
  scheduler.poll();
  EXPECT_EQ(checks, 0);
}

TEST_F(UpdateTest, ManualCheckShowsEachOutcomeInItsWindow) {
  MemoryPreferences preferences;
  test::TempDir downloads;
  QStringList opened;
  server_.route("/download/vidlark_2.0.deb", 200, payload_, "application/octet-stream");
  serveFeed(feed(11, payload_), key_);
  // The clock always reads 42.0, so the recorded last-check time is known.
  UpdateController controller(
      configuration(), preferences, downloads.path().c_str(), [] { return 42.0; },
      [&](const QString& path) {
        opened << path;
        return true;
      });
  // The dialog exists and shows the checking headline as soon as the check starts, before any
  // reply.
  controller.checkForUpdates();
  ASSERT_NE(controller.dialog(), nullptr);
  EXPECT_EQ(controller.dialog()->headline(), UpdateTexts::checking());
  ASSERT_TRUE(waitUntil([&] { return !controller.isChecking(); }, std::chrono::seconds(10)));
  EXPECT_EQ(controller.dialog()->headline(), UpdateTexts::availableTitle());
  EXPECT_EQ(preferences.last, 42.0);

  // Emitting the dialog's signal stands for the user's install request; the download is then
  // verified and passed to the opener.
  emit controller.dialog()->installRequested();
  ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(opened.first().endsWith("vidlark_2.0.deb"));

  // Build 10 equals the current build, so the same controller now reports up to date.
  serveFeed(feed(10, payload_), key_);
  controller.checkForUpdates();
  ASSERT_TRUE(waitUntil([&] { return !controller.isChecking(); }, std::chrono::seconds(10)));
  EXPECT_EQ(controller.dialog()->headline(), UpdateTexts::upToDateTitle());

  // Without a signature the check fails, and the dialog's message carries the HTTP status.
  server_.route("/feed.json.sig", 404, "");
  controller.checkForUpdates();
  ASSERT_TRUE(waitUntil([&] { return !controller.isChecking(); }, std::chrono::seconds(10)));
  EXPECT_EQ(controller.dialog()->headline(), UpdateTexts::failedTitle());
  EXPECT_EQ(controller.dialog()->message(), UpdateTexts::httpStatus(404));
}

TEST(UpdateControllerTest, UnconfiguredBuildSaysSoAndNeverChecksByItself) {
  MemoryPreferences preferences;
  // A default configuration has no feed or keys: startUpdater starts nothing, a manual check
  // reports not configured, and no check time is stored.
  UpdateController controller(UpdateConfiguration{}, preferences, QDir::tempPath());
  controller.startUpdater();
  EXPECT_FALSE(controller.isChecking());
  controller.checkForUpdates();
  ASSERT_TRUE(waitUntil([&] { return !controller.isChecking(); }));
  EXPECT_EQ(controller.dialog()->message(), UpdateTexts::notConfigured());
  EXPECT_FALSE(preferences.last.has_value());
}

TEST(SignatureVerifierTest, DecodesOnlyWellFormedKeys) {
  // Only the base64 of a 32-byte key survives; the short, empty and non-base64 entries are
  // dropped.
  const QByteArray raw(32, 'k');
  const auto keys = SignatureVerifier::decodeKeys({raw.toBase64(), "short", "", "!!!notbase64!!!"});
  ASSERT_EQ(keys.size(), 1);
  EXPECT_EQ(keys.first(), raw);
  EXPECT_FALSE(SignatureVerifier({}).hasKeys());
}

}  // namespace
}  // namespace vidlark::update

#include "platform/update/StoredUpdatePreferences.h"

namespace vidlark::update {
namespace {

// A fresh store reads as automatic checks on and no last check. A value written under
// kAutomaticChecksKey is seen through the preferences, and a set time reads back unchanged.
TEST(StoredUpdatePreferencesTest, AutomaticChecksDefaultOnAndLastCheckRoundTrips) {
  auto store = std::make_shared<settings::SettingsStore>();
  StoredUpdatePreferences preferences(store);
  EXPECT_TRUE(preferences.automaticallyChecksForUpdates());
  EXPECT_FALSE(preferences.lastUpdateCheckTime().has_value());
  store->setBool(StoredUpdatePreferences::kAutomaticChecksKey, false);
  EXPECT_FALSE(preferences.automaticallyChecksForUpdates());
  preferences.setLastUpdateCheckTime(1234.5);
  EXPECT_EQ(preferences.lastUpdateCheckTime(), 1234.5);
}

}  // namespace
}  // namespace vidlark::update
