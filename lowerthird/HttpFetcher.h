#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace vidlark::lowerthird {

// What one GET brought back: the body whenever a response arrived (whatever its HTTP status), or the readable
// description of why none did.
struct HttpFetchResult {
  std::optional<QByteArray> body;
  int httpStatus = 0;  // 0 when no response arrived
  QString errorDescription;

  bool succeeded() const { return body.has_value(); }
};

// Plain GET requests from outside sources over one network access manager. Only http and https are fetched (other
// schemes fail as "invalid URL"), certificates are verified, redirects never lead to a less safe scheme, a body
// above the caller's cap is refused and the whole transfer has a time limit. Requests are never cancelled by their
// callers; a finished request calls back once, on this object's thread, unless the callback's context is gone.
class HttpFetcher : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    qint64 maxBodyBytes = 0;
    std::chrono::milliseconds timeLimit = std::chrono::seconds(60);
  };

  using Callback = std::function<void(const HttpFetchResult&)>;

  static constexpr qint64 kWeatherBodyLimit = 1 << 20;
  static constexpr qint64 kFeedBodyLimit = 10 << 20;

  explicit HttpFetcher(QObject* parent = nullptr);

  void get(const QUrl& url, Limits limits, QObject* context, Callback done);

  // True for absolute http and https URLs with a host: the only ones this fetcher asks for.
  static bool isFetchable(const QUrl& url);

 private:
  QNetworkAccessManager manager_;
};

}  // namespace vidlark::lowerthird
