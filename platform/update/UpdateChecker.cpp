/*
 * Runs one update check as two chained HTTPS fetches, first the feed and then its signature, and
 * reports one UpdateCheckResult through the callback. The feed bytes are captured into the second
 * request's callback, so the signature is verified over the very bytes that are later parsed.
 * Parsing happens only after verification succeeds, and the build comparison decides between
 * available and upToDate. Every failure path returns early with a reason taken from
 * updateFetchError or UpdateTexts.
 */
#include "platform/update/UpdateChecker.h"

#include <QTimer>

#include "platform/net/Fetcher.h"
#include "platform/update/SignatureVerifier.h"
#include "platform/update/UpdateFetch.h"
#include "platform/update/UpdateTexts.h"

namespace vidlark::update {

namespace {

// A base64 Ed25519 signature is 88 characters (64 bytes in 22 groups of four), so this cap leaves
// room for whitespace while keeping the request small.
constexpr qint64 kMaxSignatureBytes = 1024;

UpdateCheckResult failure(const QString& reason) {
  return UpdateCheckResult{UpdateCheckResult::Outcome::failed, std::nullopt, reason};
}

}  // namespace

UpdateChecker::UpdateChecker(UpdateConfiguration configuration, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)), fetcher_(new net::Fetcher(this)) {}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::check(std::function<void(const UpdateCheckResult&)> done) {
  if (!configuration_.isConfigured()) {
    // Posted rather than called directly, so done runs after check returns, as it does on the
    // network paths.
    QTimer::singleShot(0, this, [done] {
      done(UpdateCheckResult{UpdateCheckResult::Outcome::notConfigured, std::nullopt, UpdateTexts::notConfigured()});
    });
    return;
  }
  fetcher_->get(
      configuration_.feedUrl, updateFetchPolicy(configuration_, configuration_.maxFeedBytes, configuration_.timeLimit),
      this, [this, done](const net::FetchResult& feed) {
        if (const auto error = updateFetchError(feed)) {
          done(failure(*error));
          return;
        }
        fetcher_->get(configuration_.signatureUrl(),
                      updateFetchPolicy(configuration_, kMaxSignatureBytes, configuration_.timeLimit), this,
                      [this, done, feedBytes = feed.body](const net::FetchResult& signature) {
                        if (const auto error = updateFetchError(signature)) {
                          done(failure(*error));
                          return;
                        }
                        const auto decoded = QByteArray::fromBase64Encoding(signature.body.trimmed(),
                                                                            QByteArray::AbortOnBase64DecodingErrors);
                        const SignatureVerifier verifier(configuration_.publicKeys);
                        if (!decoded || !verifier.verify(feedBytes, decoded.decoded)) {
                          done(failure(UpdateTexts::badSignature()));
                          return;
                        }
                        UpdateFeed::Parsed parsed = UpdateFeed::parse(feedBytes);
                        if (!parsed.feed) {
                          done(failure(parsed.error));
                          return;
                        }
                        // Strictly greater: an equal build is up to date, and a feed naming an
                        // older build never offers a downgrade.
                        if (parsed.feed->build > configuration_.currentBuild) {
                          done(UpdateCheckResult{UpdateCheckResult::Outcome::available, std::move(parsed.feed), {}});
                        } else {
                          done(UpdateCheckResult{UpdateCheckResult::Outcome::upToDate, std::nullopt, {}});
                        }
                      });
      });
}

}  // namespace vidlark::update
