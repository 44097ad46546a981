/*
 * Runs single GET downloads. get prepares a request with no cache, cookie or credential reuse,
 * user-verified redirects and a per-request inactivity limit. It then hands the reply to a
 * Transfer that is owned by the reply. The Transfer approves or refuses each redirect by scheme
 * and caps the body, first by the declared Content-Length and then by the running total. It also
 * enforces a whole-transfer timer and sorts the end into body, HTTP status or failure. Every path
 * ends in finish, which calls done once and schedules the reply and the Transfer for deletion. The
 * network manager is made on first use, with a cookie jar that stores nothing.
 */
#include "library/ImageDownloader.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "library/LibraryMessages.h"

namespace vidlark::library {

namespace {

bool isWebScheme(const QUrl& url) {
  // The comparison ignores case, so "HTTPS" passes while "file" or "ftp" does not.
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Keeps no cookies at all: every download starts without any.
class NoCookieJar : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  // Returning false reports that nothing was stored.
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

// One transfer: the reply, its limits and the one call of done.
class Transfer : public QObject {
 public:
  Transfer(QNetworkReply* reply, const ImageDownloader::Limits& limits,
           std::function<void(ImageDownloader::Result)> done)
      : QObject(reply), reply_(reply), limits_(limits), done_(std::move(done)) {
    // Under UserVerifiedRedirectPolicy Qt waits for redirectAllowed before following, and
    // onRedirected either emits it or fails.
    connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& target) { onRedirected(target); });
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { checkDeclaredLength(); });
    connect(reply_, &QIODevice::readyRead, this, [this] { readAvailable(); });
    connect(reply_, &QNetworkReply::finished, this, [this] { onFinished(); });
    totalTimer_.setSingleShot(true);
    connect(&totalTimer_, &QTimer::timeout, this, [this] { fail(messages::downloadTimedOut()); });
    // One timer covers the whole transfer, redirects included; it is separate from the per-request
    // inactivity limit set in get.
    totalTimer_.start(limits_.totalTimeout);
  }

 private:
  void onRedirected(const QUrl& target) {
    const QUrl from = reply_->url();
    if (!isWebScheme(target) ||
        (from.scheme().toLower() == QLatin1String("https") && target.scheme().toLower() != QLatin1String("https"))) {
      fail(messages::downloadUnsafeRedirect());
      return;
    }
    // Emitting the reply's own redirectAllowed is how the redirect is approved.
    emit reply_->redirectAllowed();
  }

  void checkDeclaredLength() {
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    // A declared size over the cap fails as soon as headers arrive, before any body is read;
    // without the header the running check in readAvailable still applies.
    if (length.isValid() && length.toLongLong() > limits_.maxBodyBytes && isFinalAnswer()) {
      fail(messages::downloadTooLarge(limits_.maxBodyBytes));
    }
  }

  // A redirect's own body is never kept, so only the final answer counts against the cap.
  bool isFinalAnswer() const {
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A missing status reads as 0 and counts as final.
    return status < 300 || status >= 400;
  }

  void readAvailable() {
    if (finished_) {
      return;
    }
    // readAll drains the buffer, so the reply never holds more than one chunk.
    const QByteArray chunk = reply_->readAll();
    // The check runs before appending, so body_ never exceeds the cap; with a 50 MiB cap, 49 MiB
    // held plus a 2 MiB chunk fails.
    if (body_.size() + chunk.size() > limits_.maxBodyBytes) {
      fail(messages::downloadTooLarge(limits_.maxBodyBytes));
      return;
    }
    body_ += chunk;
  }

  void onFinished() {
    if (finished_) {
      return;
    }
    // Data that arrived together with finished is read first, and that read can itself fail over
    // the cap.
    readAvailable();
    if (finished_) {
      return;
    }
    ImageDownloader::Result result;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The Location header is resolved against the reply's URL, so a relative target is judged by
    // the original scheme.
    const QUrl redirect = QUrl(QString::fromUtf8(reply_->rawHeader("Location")));
    if (status.isValid() && status.toInt() >= 300 && status.toInt() < 400 && redirect.isValid() &&
        !isWebScheme(reply_->url().resolved(redirect))) {
      // A redirect that Qt would not follow at all (say, to a file): the same refusal as any unsafe one.
      fail(messages::downloadUnsafeRedirect());
      return;
    }
    // A non-2xx status is reported as that status, for example 404 gives httpStatus 404.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299) &&
        reply_->error() != QNetworkReply::OperationCanceledError) {
      result.outcome = ImageDownloader::Result::Outcome::httpStatus;
      result.httpStatus = status.toInt();
    } else if (reply_->error() != QNetworkReply::NoError) {
      result.outcome = ImageDownloader::Result::Outcome::transferFailed;
      result.description =
          reply_->error() == QNetworkReply::OperationCanceledError || reply_->error() == QNetworkReply::TimeoutError
              ? messages::downloadTimedOut()
              : reply_->errorString();
    } else {
      result.outcome = ImageDownloader::Result::Outcome::body;
      // A successful body keeps its status, which is usually 200.
      result.httpStatus = status.toInt();
      result.body = std::move(body_);
    }
    finish(std::move(result));
  }

  void fail(const QString& description) {
    ImageDownloader::Result result;
    result.outcome = ImageDownloader::Result::Outcome::transferFailed;
    result.description = description;
    finish(std::move(result));
  }

  void finish(ImageDownloader::Result result) {
    if (finished_) {
      return;
    }
    // The flag is set first so any later path returns at once.
    finished_ = true;
    totalTimer_.stop();
    body_.clear();
    // Stop the transfer first; the reply (and this object with it) goes once control is back in the loop.
    reply_->disconnect(this);
    // Only a running reply needs aborting; a finished one is just deleted.
    if (reply_->isRunning()) {
      reply_->abort();
    }
    reply_->deleteLater();
    // Moving done_ out leaves it empty, so a second call is impossible, and the callable lives in
    // this frame while it runs.
    auto done = std::move(done_);
    done(std::move(result));
  }

  QNetworkReply* reply_;
  ImageDownloader::Limits limits_;
  std::function<void(ImageDownloader::Result)> done_;
  QByteArray body_;
  QTimer totalTimer_;
  bool finished_ = false;
};

}  // namespace

ImageDownloader::ImageDownloader(Limits limits, QObject* parent) : QObject(parent), limits_(limits) {}

ImageDownloader::~ImageDownloader() = default;

QNetworkAccessManager& ImageDownloader::manager() {
  // The manager is created lazily as this object's child. The cookie jar is the manager's child,
  // and setCache(nullptr) leaves responses uncached.
  if (manager_ == nullptr) {
    manager_ = new QNetworkAccessManager(this);
    manager_->setCookieJar(new NoCookieJar(manager_));
    manager_->setCache(nullptr);
  }
  return *manager_;
}

void ImageDownloader::get(const QUrl& url, std::function<void(Result)> done) {
  QNetworkRequest request(url);
  // Each redirect goes through onRedirected before Qt follows it.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(limits_.maxRedirects);
  // The per-request inactivity limit is given in milliseconds, 20000 by default.
  request.setTransferTimeout(static_cast<int>(limits_.requestTimeout.count()));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // Manual leaves cookies and credentials alone: none are sent or saved automatically.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  // Certificate checks stay at Qt's default, which verifies the peer.
  QNetworkReply* reply = manager().get(request);
  // The Transfer is not kept here; the reply owns it.
  new Transfer(reply, limits_, std::move(done));
}

}  // namespace vidlark::library
