#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace vidlark::library {

// A small HTTP GET for the library's image downloads: http and https only (redirects too, and never from https
// down to http), certificates verified, no persistent cache, cookies or credentials, a cap on the body and a
// limit on the whole transfer besides the per-request inactivity time-out.
class ImageDownloader : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    std::int64_t maxBodyBytes = 50LL * 1024 * 1024;
    std::chrono::milliseconds requestTimeout{20000};  // no data for this long ends the request
    std::chrono::milliseconds totalTimeout{60000};    // the whole transfer, redirects included
    int maxRedirects = 10;
  };

  struct Result {
    enum class Outcome { body, httpStatus, transferFailed };
    Outcome outcome = Outcome::transferFailed;
    int httpStatus = 0;
    QByteArray body;
    QString description;  // for a failed transfer, a sentence for the user
  };

  explicit ImageDownloader(Limits limits, QObject* parent = nullptr);
  ~ImageDownloader() override;

  // Starts the GET; done is called once, later, on this object's thread. The URL must be http or https.
  void get(const QUrl& url, std::function<void(Result)> done);

  const Limits& limits() const { return limits_; }

 private:
  QNetworkAccessManager& manager();

  Limits limits_;
  QNetworkAccessManager* manager_ = nullptr;  // made on first use, child of this object
};

}  // namespace vidlark::library
