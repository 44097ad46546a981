#include "platform/net/Fetcher.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace vidlark::net {

namespace {

bool isAllowedScheme(const QString& scheme, FetchPolicy::Schemes schemes) {
  const QString lower = scheme.toLower();
  if (lower == QLatin1String("https")) {
    return true;
  }
  return schemes == FetchPolicy::Schemes::httpOrHttps && lower == QLatin1String("http");
}

// Statuses Qt turns into errors although a whole answer arrived.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
  return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
         (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// Calls back from the event loop, never from inside a reply's signal (the completion may well delete the fetcher),
// and only while the context lives.
void deliver(QObject* context, Fetcher::Completion done, FetchResult result) {
  if (context != nullptr) {
    QMetaObject::invokeMethod(
        context, [done = std::move(done), result = std::move(result)] { done(result); }, Qt::QueuedConnection);
  }
}

// What a reply may hold that has not been read yet. Without a limit Qt reads from the network as fast as the server
// sends, into memory, however far past the body cap; with it the transfer goes at the pace the chunks are taken.
constexpr qint64 kReplyReadBufferBytes = 256 * 1024;

// Statuses that send a GET on to the Location as a GET.
bool isFollowedRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QNetworkRequest makeRequest(const QUrl& url, const FetchPolicy& policy) {
  QNetworkRequest request(url);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!policy.extraCaCertificates.isEmpty()) {
    tls.addCaCertificates(policy.extraCaCertificates);
  }
  request.setSslConfiguration(tls);
  // Redirects are followed here, one request per hop, each checked before it is sent.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(static_cast<int>(policy.idleTimeout.count()));
  // HTTP/1.1 only: Qt's HTTP/2 takes data in as fast as the server sends it, whatever the reply's read buffer, so a
  // body cap would bound what is kept but not what is held.
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  if (!policy.keepsCookiesAndCredentials) {
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  }
  return request;
}

}  // namespace

// One GET with its redirects: the reply of the hop under way, the policy and the one call of the completion.
class Fetcher::Transfer : public QObject {
 public:
  Transfer(QNetworkAccessManager& manager, const FetchPolicy& policy, QObject* context, ChunkSink sink, Completion done,
           QObject* parent)
      : QObject(parent),
        manager_(manager),
        policy_(policy),
        context_(context),
        sink_(std::move(sink)),
        done_(std::move(done)) {
    // The whole transfer must end within the limit, so a server that drips bytes cannot hold it.
    totalTimer_.setSingleShot(true);
    connect(&totalTimer_, &QTimer::timeout, this, [this] { fail(FetchFailure::Kind::timedOut); });
    totalTimer_.start(policy_.totalTimeout);
  }

  ~Transfer() override { dropReply(); }

  void send(const QUrl& url) {
    reply_ = manager_.get(makeRequest(url, policy_));
    reply_->setReadBufferSize(kReplyReadBufferBytes);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { onMetaData(); });
    connect(reply_, &QIODevice::readyRead, this, [this] { readAvailable(); });
    connect(reply_, &QNetworkReply::finished, this, [this] { onFinished(); });
  }

  void cancel() { fail(FetchFailure::Kind::cancelled); }

 private:
  void onMetaData() {
    const int httpStatus = status();
    const QByteArray location = reply_->rawHeader("Location");
    if (isFollowedRedirect(httpStatus) && !location.isEmpty()) {
      follow(reply_->url().resolved(QUrl(QString::fromUtf8(location))));
      return;
    }
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > policy_.maxBodyBytes) {
      fail(FetchFailure::Kind::tooLarge);
    } else if (length.isValid() && length.toLongLong() > 0 && !sink_) {
      body_.reserve(static_cast<qsizetype>(length.toLongLong()));  // one block, not a doubling series of them
    }
  }

  // A redirect's own body is never read: the next hop goes out at once, or the transfer fails.
  void follow(const QUrl& target) {
    const QUrl from = reply_->url();
    const bool downgrade =
        from.scheme().toLower() == QLatin1String("https") && target.scheme().toLower() != QLatin1String("https");
    if (downgrade || !Fetcher::isFetchable(target, policy_)) {
      fail(FetchFailure::Kind::refusedRedirect);
    } else if (++redirects_ > policy_.maxRedirects) {
      fail(FetchFailure::Kind::tooManyRedirects);
    } else {
      dropReply();
      send(target);
    }
  }

  void readAvailable() {
    if (!reply_->isReadable()) {
      return;
    }
    // Never more than one byte past the cap: the byte that proves the body too large ends the transfer.
    const QByteArray chunk = reply_->read(policy_.maxBodyBytes - received_ + 1);
    received_ += chunk.size();
    if (received_ > policy_.maxBodyBytes) {
      fail(FetchFailure::Kind::tooLarge);
      return;
    }
    if (!sink_) {
      body_ += chunk;
      return;
    }
    QString error;
    if (!context_ || !sink_(chunk, error)) {
      fail(FetchFailure::Kind::refusedBySink, error);
    }
  }

  void onFinished() {
    readAvailable();
    if (reply_ == nullptr) {
      return;  // the last chunk failed the transfer
    }
    switch (reply_->error()) {
      case QNetworkReply::NoError:
        break;
      case QNetworkReply::OperationCanceledError:  // the idle limit; our own stops never reach here
      case QNetworkReply::TimeoutError:
        fail(FetchFailure::Kind::timedOut);
        return;
      default:
        // Qt counts error statuses as errors, but a whole answer arrived.
        if (!isHttpStatusError(reply_->error())) {
          fail(FetchFailure::Kind::transport, reply_->errorString());
          return;
        }
        break;
    }
    finish(FetchResult{status(), std::move(body_), std::nullopt});
  }

  int status() const {
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
  }

  void fail(FetchFailure::Kind kind, const QString& detail = {}) {
    finish(FetchResult{reply_ != nullptr ? status() : 0, {}, FetchFailure{kind, detail}});
  }

  void finish(FetchResult result) {
    if (finished_) {
      return;
    }
    finished_ = true;
    totalTimer_.stop();
    body_.clear();
    dropReply();
    deliver(context_, std::move(done_), std::move(result));
    deleteLater();
  }

  // Stops the hop under way without hearing from it again.
  void dropReply() {
    if (reply_ == nullptr) {
      return;
    }
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }

  QNetworkAccessManager& manager_;
  FetchPolicy policy_;
  QPointer<QObject> context_;
  ChunkSink sink_;
  Completion done_;
  QPointer<QNetworkReply> reply_;
  QByteArray body_;
  qint64 received_ = 0;
  int redirects_ = 0;
  QTimer totalTimer_;
  bool finished_ = false;
};

Fetcher::Fetcher(QObject* parent) : QObject(parent) {}

Fetcher::~Fetcher() = default;

bool Fetcher::isFetchable(const QUrl& url, const FetchPolicy& policy) {
  return url.isValid() && !url.isRelative() && !url.host().isEmpty() && isAllowedScheme(url.scheme(), policy.schemes);
}

QNetworkAccessManager& Fetcher::manager() {
  if (manager_ == nullptr) {
    manager_ = new QNetworkAccessManager(this);
    manager_->setCache(nullptr);
  }
  return *manager_;
}

void Fetcher::get(const QUrl& url, const FetchPolicy& policy, QObject* context, Completion done) {
  start(url, policy, context, nullptr, std::move(done));
}

void Fetcher::stream(const QUrl& url, const FetchPolicy& policy, QObject* context, ChunkSink sink, Completion done) {
  start(url, policy, context, std::move(sink), std::move(done));
}

void Fetcher::abortAll() {
  const auto transfers = transfers_;
  for (const QPointer<Transfer>& transfer : transfers) {
    if (transfer) {
      transfer->cancel();
    }
  }
}

void Fetcher::start(const QUrl& url, const FetchPolicy& policy, QObject* context, ChunkSink sink, Completion done) {
  if (!isFetchable(url, policy)) {
    deliver(context, std::move(done), FetchResult{0, {}, FetchFailure{FetchFailure::Kind::refusedAddress, {}}});
    return;
  }
  auto* transfer = new Transfer(manager(), policy, context, std::move(sink), std::move(done), this);
  transfers_.removeAll(nullptr);
  transfers_.append(transfer);
  transfer->send(url);
}

}  // namespace vidlark::net
