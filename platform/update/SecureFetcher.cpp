/*
 * Runs HTTPS GETs through one QNetworkAccessManager and reports each through its Completion. start
 * checks the address and sets up peer-verified TLS, user-verified redirects and network-only
 * loading. It then connects the reply's signals to lambdas that share one State: they allow only
 * https redirects, enforce the byte cap, stop at the time limit and pass chunks to the sink or the
 * body. Each deliberate abort records its reason first, so the finished handler can tell
 * cancellation, refusal, a bad status and a network error apart.
 */
#include "platform/update/SecureFetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

#include "platform/update/UpdateTexts.h"

namespace vidlark::update {

namespace {

bool isSecure(const QUrl& url) {
  // Relative, http and host-less URLs are refused before any connection is made.
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

}  // namespace

SecureFetcher::SecureFetcher(QList<QSslCertificate> extraCaCertificates, QObject* parent)
    : QObject(parent),
      manager_(new QNetworkAccessManager(this)),
      extraCaCertificates_(std::move(extraCaCertificates)) {}

SecureFetcher::~SecureFetcher() = default;

void SecureFetcher::get(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds timeLimit, Completion done) {
  start(url, maxBytes, timeLimit, nullptr, std::move(done));
}

void SecureFetcher::stream(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds timeLimit, ChunkSink sink,
                           Completion done) {
  start(url, maxBytes, timeLimit, std::move(sink), std::move(done));
}

void SecureFetcher::abortAll() {
  const auto replies = active_;
  for (const QPointer<QNetworkReply>& reply : replies) {
    if (reply) {
      // The property is set before the abort so the finished handler reports a cancellation
      // instead of a network error.
      reply->setProperty("vidlarkCancelled", true);
      reply->abort();
    }
  }
}

void SecureFetcher::start(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds timeLimit, ChunkSink sink,
                          Completion done) {
  if (!isSecure(url)) {
    // The deferral means done runs after get or stream returns, as it does on the network path.
    QTimer::singleShot(0, this, [done] { done(Result{false, {}, UpdateTexts::insecureAddress()}); });
    return;
  }
  QNetworkRequest request(url);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!extraCaCertificates_.isEmpty()) {
    tls.addCaCertificates(extraCaCertificates_);
  }
  request.setSslConfiguration(tls);
  // Each redirect waits for redirectAllowed, which the redirected handler below emits only for
  // https targets, and at most 5 hops are followed.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

  QNetworkReply* reply = manager_->get(request);
  // Dropping the QPointers of deleted replies keeps active_ from growing with every request.
  active_.removeAll(nullptr);
  active_.append(reply);
  struct State {
    QByteArray body;
    qint64 received = 0;
    QString error;  // set when we abort on purpose
    bool finished = false;
  };
  auto state = std::make_shared<State>();
  QPointer<QNetworkReply> guarded(reply);
  // Only the first reason is kept, because the abort can lead to further calls; the QPointer stops
  // a late call from touching a deleted reply.
  auto failAndAbort = [state, guarded](const QString& why) {
    if (state->error.isEmpty()) {
      state->error = why;
    }
    if (guarded) {
      guarded->abort();
    }
  };

  connect(reply, &QNetworkReply::redirected, reply, [reply, failAndAbort](const QUrl& target) {
    if (isSecure(target)) {
      emit reply->redirectAllowed();
    } else {
      failAndAbort(UpdateTexts::insecureRedirect());
    }
  });
  connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, failAndAbort] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // This refuses an announced oversize body early; the byte count in readyRead still catches
    // bodies that send no length header.
    if (length.isValid() && length.toLongLong() > maxBytes) {
      failAndAbort(UpdateTexts::tooLarge());
    }
  });
  connect(reply, &QNetworkReply::readyRead, reply, [reply, state, maxBytes, sink, failAndAbort] {
    const QByteArray chunk = reply->readAll();
    // A chunk that crosses maxBytes is refused whole and never reaches the sink or the body.
    state->received += chunk.size();
    if (state->received > maxBytes) {
      failAndAbort(UpdateTexts::tooLarge());
      return;
    }
    if (sink) {
      QString error;
      if (!sink(chunk, error)) {
        failAndAbort(error);
      }
    } else {
      state->body += chunk;
    }
  });
  // Because the timer is the reply's child, it dies with the reply; it limits the whole transfer,
  // not idle time.
  auto* limit = new QTimer(reply);
  limit->setSingleShot(true);
  connect(limit, &QTimer::timeout, reply, [failAndAbort] { failAndAbort(UpdateTexts::timedOut()); });
  limit->start(timeLimit);

  connect(reply, &QNetworkReply::finished, this, [reply, state, done] {
    // The reply is deleted only once control returns to the event loop, so it can still be read
    // below.
    reply->deleteLater();
    if (state->finished) {
      return;
    }
    state->finished = true;
    // Cancellation takes precedence over a recorded reason, which in turn takes precedence over
    // the error that the abort itself leaves on the reply.
    if (reply->property("vidlarkCancelled").toBool()) {
      done(Result{false, {}, UpdateTexts::cancelled()});
      return;
    }
    if (!state->error.isEmpty()) {
      done(Result{false, {}, state->error});
      return;
    }
    // A server that answered with an error status is reported as that status, not as unreachable.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 404, for example, is reported as httpStatus(404) even though Qt also flags the reply as an
    // error.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
      done(Result{false, {}, UpdateTexts::httpStatus(status.toInt())});
      return;
    }
    // Without a status no HTTP answer arrived, so this is reported as a network error.
    if (reply->error() != QNetworkReply::NoError || !status.isValid()) {
      done(Result{false, {}, UpdateTexts::networkError(reply->errorString())});
      return;
    }
    // For a stream the body is empty, since every chunk went to the sink.
    done(Result{true, std::move(state->body), {}});
  });
}

}  // namespace vidlark::update
