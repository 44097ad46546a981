#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace vidlark::update {

// HTTPS-only GETs for the updater: TLS verified (system roots plus any extra certificates given), redirects
// followed only to https addresses, a byte cap and a total time limit. The HTTP status must be 2xx.
class SecureFetcher : public QObject {
  Q_OBJECT

 public:
  struct Result {
    bool ok = false;
    QByteArray body;  // empty for downloads to a file
    QString error;
  };
  using Completion = std::function<void(const Result&)>;
  // Receives each chunk of a download; returning false aborts it with the given error text.
  using ChunkSink = std::function<bool(const QByteArray& chunk, QString& error)>;

  SecureFetcher(QList<QSslCertificate> extraCaCertificates, QObject* parent = nullptr);
  ~SecureFetcher() override;

  // Collects the body in memory, refusing bodies over maxBytes.
  void get(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds timeLimit, Completion done);
  // Streams the body to `sink`, refusing bodies over maxBytes.
  void stream(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds timeLimit, ChunkSink sink, Completion done);
  // Stops every transfer under way; each still completes, as a failure.
  void abortAll();

 private:
  void start(const QUrl& url, qint64 maxBytes, std::chrono::milliseconds timeLimit, ChunkSink sink, Completion done);

  QNetworkAccessManager* manager_;
  QList<QPointer<QNetworkReply>> active_;
  QList<QSslCertificate> extraCaCertificates_;
};

}  // namespace vidlark::update
