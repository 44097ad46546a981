#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <atomic>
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
    // This many bytes of filler after `body`, with no Content-Length, handed to the socket a piece at a time as it
    // drains (the server holds little of it, and a client that stops reading stops the server too); then the
    // connection closes.
    qint64 streamedBytes = 0;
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
  // Bytes of streamed filler the server's sockets have handed to the system so far; readable from any thread.
  qint64 bytesStreamed() const { return bytesStreamed_.load(); }
  // Connections not yet closed by either side; readable from any thread.
  int openConnections() const { return openConnections_.load(); }
  // The most the system may hold between a streaming server's socket and a client on this computer that is slow to
  // read: the largest receive buffer TCP grows to (net.ipv4.tcp_rmem, 6 MiB by default, 32 MiB on some machines)
  // and the server's send buffer. It is the kernel's memory, not the client's.
  static qint64 systemBufferBytes();

 private:
  void onNewConnection();
  void handleReadyRead(class QTcpSocket* socket);
  void respond(class QTcpSocket* socket, const Request& request);
  void stream(class QTcpSocket* socket, const QByteArray& head, qint64 fillerBytes);

  class Listener;
  void listen();

  std::unique_ptr<Listener> server_;
  bool tls_ = false;
  std::map<QString, Response> routes_;
  QHash<class QTcpSocket*, QByteArray> pending_;
  QList<Request> requests_;
  std::atomic<qint64> bytesStreamed_{0};
  std::atomic<int> openConnections_{0};
};

// An HttpTestServer on a thread of its own, so that it answers at its own pace whatever the test's event loop is
// doing, as a server elsewhere would. Routes are set on that thread; the rest reads from any thread.
class HttpTestServerThread {
 public:
  HttpTestServerThread();
  ~HttpTestServerThread();
  HttpTestServerThread(const HttpTestServerThread&) = delete;
  HttpTestServerThread& operator=(const HttpTestServerThread&) = delete;

  void route(const QString& path, HttpTestServer::Response response);
  // As HttpTestServer::url gives it.
  QUrl url(const QString& pathAndQuery) const;
  qint64 bytesStreamed() const;
  int openConnections() const;

 private:
  class Runner;
  std::unique_ptr<Runner> runner_;
};

}  // namespace vidlark::test
