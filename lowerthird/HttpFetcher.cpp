/*
 * Runs GET requests through one QNetworkAccessManager and reduces each reply to an
 * HttpFetchResult. get() connects each reply to a single-shot deadline timer and to header,
 * readyRead and finished handlers that share one Transfer record. The first abort reason recorded
 * wins, and the finished handler turns that reason, the collected body or Qt's error into the
 * result. The callback runs only while the caller's context object still exists.
 */
#include "lowerthird/HttpFetcher.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "lowerthird/LowerThirdTexts.h"

namespace vidlark::lowerthird {

namespace {

enum class Abort { none, tooLarge, timedOut };

// Errors that Qt derives from the HTTP status: a complete response did arrive.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
  // These two enum ranges hold the errors Qt reports from a 4xx or 5xx status; connection, proxy
  // and protocol errors lie outside them.
  return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
         (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

}  // namespace

HttpFetcher::HttpFetcher(QObject* parent) : QObject(parent) {
  manager_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

bool HttpFetcher::isFetchable(const QUrl& url) {
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
    return false;
  }
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void HttpFetcher::get(const QUrl& url, Limits limits, QObject* context, Callback done) {
  QPointer<QObject> guard(context);
  if (!isFetchable(url)) {
    // A rejected URL is still reported through the event loop, so done never runs before get()
    // returns.
    QMetaObject::invokeMethod(
        this,
        [guard, done] {
          if (guard) {
            done(HttpFetchResult{std::nullopt, 0, QString::fromUtf8(texts::kInvalidURL)});
          }
        },
        Qt::QueuedConnection);
    return;
  }

  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  QNetworkReply* reply = manager_.get(request);

  struct Transfer {
    QByteArray body;
    Abort abort = Abort::none;
  };
  auto transfer = std::make_shared<Transfer>();

  // Only the first reason is kept, and abort() makes Qt report OperationCanceledError, so the
  // finished handler reads this field to tell a cap or timeout from other failures.
  auto abortWith = [reply, transfer](Abort reason) {
    if (transfer->abort == Abort::none) {
      transfer->abort = reason;
      reply->abort();
    }
  };

  // The whole transfer, redirects included, must end within the limit; a server that drips bytes cannot hold it.
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  connect(deadline, &QTimer::timeout, reply, [abortWith] { abortWith(Abort::timedOut); });
  // Parented to the reply, the timer dies with it, and the reply as the connection's context stops
  // a late timeout from reaching a deleted reply.
  deadline->start(limits.timeLimit);

  const qint64 cap = limits.maxBodyBytes;
  connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, abortWith] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // A declared Content-Length above the cap aborts before any body is read, e.g. 2,000,000 bytes
    // against kWeatherBodyLimit.
    if (length.isValid() && length.toLongLong() > cap) {
      abortWith(Abort::tooLarge);
    }
  });
  connect(reply, &QNetworkReply::readyRead, reply, [reply, cap, transfer, abortWith] {
    if (transfer->abort != Abort::none) {
      return;
    }
    // Draining on each readyRead checks the running total, which also bounds replies that send no
    // length header.
    transfer->body += reply->readAll();
    if (transfer->body.size() > cap) {
      abortWith(Abort::tooLarge);
    }
  });

  connect(reply, &QNetworkReply::finished, this, [reply, transfer, guard, done, cap] {
    reply->deleteLater();
    // Bytes still unread at finished are collected and checked against the cap once more, but only
    // when no abort happened.
    if (transfer->abort == Abort::none) {
      transfer->body += reply->readAll();
      if (transfer->body.size() > cap) {
        transfer->abort = Abort::tooLarge;
      }
    }
    HttpFetchResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.httpStatus = status.isValid() ? status.toInt() : 0;
    switch (transfer->abort) {
      case Abort::tooLarge:
        result.errorDescription = QString::fromUtf8(texts::kResponseTooLarge);
        break;
      case Abort::timedOut:
        result.errorDescription = QString::fromUtf8(texts::kRequestTimedOut);
        break;
      case Abort::none:
        // An HTTP error status still carries a body that the caller decodes; only a transfer that brought no
        // complete response is a failure.
        if (reply->error() == QNetworkReply::NoError || isHttpStatusError(reply->error())) {
          result.body = std::move(transfer->body);
        } else {
          result.errorDescription = reply->errorString();
        }
        break;
    }
    if (guard) {
      done(result);
    }
  });
}

}  // namespace vidlark::lowerthird
