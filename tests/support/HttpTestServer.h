#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>

namespace vidlark::test {

// A small HTTP/1.1 server on 127.0.0.1 with a free port, for tests of code that fetches over the network. It runs
// on the thread that made it, so the test must spin the event loop (waitUntil) while a client talks to it.
class HttpTestServer : public QObject {
  Q_OBJECT

 public:
  struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain";
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds delay{0};
    // False: no Content-Length of our own; the connection closes after the body, which is how the body ends.
    bool declaresLength = true;
  };

  struct Request {
    QByteArray method;
    QByteArray target;                      // path and query as sent
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
  };

  explicit HttpTestServer(QObject* parent = nullptr);
  // Serves HTTPS with the given local certificate and key instead of plain HTTP.
  explicit HttpTestServer(const QSslConfiguration& tls, QObject* parent = nullptr);
  ~HttpTestServer() override;

  // Routes match the request path (without the query). Unknown paths answer 404.
  void route(const QString& path, Response response);
  void route(const QString& path, int status, const QByteArray& body, const QByteArray& contentType = "text/plain");

  quint16 port() const;
  QUrl url(const QString& pathAndQuery) const;
  const QList<Request>& requests() const { return requests_; }

 private:
  void onNewConnection();
  void handleReadyRead(class QTcpSocket* socket);
  void respond(class QTcpSocket* socket, const Request& request);

  class Listener;
  void listen();

  std::unique_ptr<Listener> server_;
  bool tls_ = false;
  std::map<QString, Response> routes_;
  QHash<class QTcpSocket*, QByteArray> pending_;
  QList<Request> requests_;
};

}  // namespace vidlark::test
