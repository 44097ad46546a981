/*
 * Serves canned HTTP responses on a loopback port. Listener accepts connections, as TLS sockets
 * when a configuration was given. onNewConnection ties each socket to handleReadyRead, which
 * collects its bytes in pending_, cuts out each complete request by header end and Content-Length,
 * records it in requests_ and calls respond. respond looks the path up in routes_ and writes the
 * reply, either at once, after the route's delay, or through stream, which gives out filler only
 * as the socket drains. HttpTestServerThread's Runner creates and destroys the server on its own
 * thread and runs route calls there as blocking queued calls.
 */
#include "tests/support/HttpTestServer.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vidlark::test {

namespace {

// Streamed filler goes to the socket in pieces of this size.
constexpr qint64 kPiece = 64 * 1024;

// Codes without an entry still get a well-formed status line, with "Status" as the phrase.
QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

// Hands out plain sockets, or TLS sockets that have started the server handshake.
class HttpTestServer::Listener : public QTcpServer {
 public:
  explicit Listener(std::optional<QSslConfiguration> tls) : tls_(std::move(tls)) {}

 protected:
  // Without TLS the base class makes a plain socket. With TLS the socket is made here, parented to
  // the listener, and queued while its handshake is still running.
  void incomingConnection(qintptr descriptor) override {
    if (!tls_) {
      QTcpServer::incomingConnection(descriptor);
      return;
    }
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    socket->setSslConfiguration(*tls_);
    socket->startServerEncryption();
    addPendingConnection(socket);
  }

 private:
  std::optional<QSslConfiguration> tls_;
};

HttpTestServer::HttpTestServer(QObject* parent) : QObject(parent), server_(std::make_unique<Listener>(std::nullopt)) {
  listen();
}

HttpTestServer::HttpTestServer(const QSslConfiguration& tls, QObject* parent)
    : QObject(parent), server_(std::make_unique<Listener>(tls)), tls_(true) {
  listen();
}

void HttpTestServer::listen() {
  connect(server_.get(), &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
  // Port 0 lets the system choose a free port, which port() then reports.
  if (!server_->listen(QHostAddress::LocalHost, 0)) {
    throw std::runtime_error("HttpTestServer: cannot listen on 127.0.0.1");
  }
}

HttpTestServer::~HttpTestServer() {
  // The sockets are the server's children; drop them while the maps their signals touch still exist.
  for (QTcpSocket* socket : server_->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
    socket->disconnect(this);
    delete socket;
  }
  server_->close();
}

void HttpTestServer::route(const QString& path, Response response) {
  // A second route for the same path replaces the first.
  routes_[path] = std::move(response);
}

void HttpTestServer::route(const QString& path, int status, const QByteArray& body, const QByteArray& contentType) {
  Response response;
  response.status = status;
  response.body = body;
  response.contentType = contentType;
  route(path, std::move(response));
}

quint16 HttpTestServer::port() const {
  return server_->serverPort();
}

QUrl HttpTestServer::url(const QString& pathAndQuery) const {
  return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ ? "https" : "http").arg(port()).arg(pathAndQuery));
}

void HttpTestServer::onNewConnection() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    ++openConnections_;
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handleReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      --openConnections_;
      // The buffered bytes are dropped with the socket so a later socket at the same address
      // starts empty; deleteLater is needed because the socket itself is emitting this signal.
      pending_.remove(socket);
      socket->deleteLater();
    });
  }
}

void HttpTestServer::handleReadyRead(QTcpSocket* socket) {
  QByteArray& buffer = pending_[socket];
  buffer += socket->readAll();
  // One read can hold several pipelined requests, so this loops. It returns while the headers or
  // body are incomplete and keeps the bytes for the next readyRead; for example, Content-Length 3
  // with 2 body bytes buffered waits.
  for (;;) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
      return;
    }
    // Splitting on '\n' leaves a trailing '\r' on each line, which trimmed removes; lines with no
    // colon after the first character are skipped.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) {
        request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
      }
    }
    const qsizetype bodyLength = request.headers.value("content-length", "0").toLongLong();
    // The 4 skips the blank line: a header end at 30 with Content-Length 5 needs at least 39
    // buffered bytes.
    if (buffer.size() < headerEnd + 4 + bodyLength) {
      return;
    }
    request.body = buffer.mid(headerEnd + 4, bodyLength);
    buffer.remove(0, headerEnd + 4 + bodyLength);
    requests_.append(request);
    respond(socket, request);
  }
}

void HttpTestServer::respond(QTcpSocket* socket, const Request& request) {
  // The query is dropped before the lookup, so "/a?x=1" matches the route "/a".
  const QString path = QString::fromUtf8(request.target.split('?').value(0));
  const auto found = routes_.find(path);
  Response response;
  if (found != routes_.end()) {
    response = found->second;
  } else {
    response.status = 404;
    response.body = "not found";
  }
  const bool streams = response.streamedBytes > 0;
  // A streamed body never gets a Content-Length, whatever declaresLength says, because closing the
  // connection is what ends it.
  const bool declaresLength = response.declaresLength && !streams;
  QByteArray message = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) +
                       "\r\nContent-Type: " + response.contentType + "\r\n";
  if (declaresLength) {
    message += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
  }
  for (const auto& [name, value] : response.headers) {
    message += name + ": " + value + "\r\n";
  }
  message += (declaresLength ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n") + response.body;
  // QPointer becomes null if the socket is deleted before a delayed send runs, and the send then
  // does nothing.
  QPointer<QTcpSocket> guarded(socket);
  auto send = [this, guarded, message, close = !declaresLength, filler = response.streamedBytes] {
    if (!guarded) {
      return;
    }
    if (filler > 0) {
      stream(guarded, message, filler);
      return;
    }
    guarded->write(message);
    if (close) {
      guarded->disconnectFromHost();
    }
  };
  if (response.delay.count() > 0) {
    // With this as the context object, the timer's call is dropped if the server is destroyed
    // first.
    QTimer::singleShot(response.delay, this, send);
  } else {
    send();
  }
}

// Takes the third field of tcp_rmem, the largest receive buffer, and falls back to 6 MiB when the
// file is missing or malformed. For "4096 131072 6291456" the result is 6291456 + 131072 =
// 6422528.
qint64 HttpTestServer::systemBufferBytes() {
  qint64 receiveMost = 6 * 1024 * 1024;
  QFile limits(QStringLiteral("/proc/sys/net/ipv4/tcp_rmem"));
  if (limits.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> values = limits.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 most = values.size() == 3 ? values[2].toLongLong(&ok) : 0;
    if (ok && most > 0) {
      receiveMost = most;
    }
  }
  // The kernel doubles a send buffer it is given, for its own bookkeeping.
  return receiveMost + 2 * kPiece;
}

void HttpTestServer::stream(QTcpSocket* socket, const QByteArray& head, qint64 fillerBytes) {
  // A small send buffer keeps what the system holds for the client near one piece.
  socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, static_cast<int>(kPiece));
  struct Progress {
    qint64 headLeft;
    qint64 fillerLeft;
  };
  // The shared Progress outlives this call for both lambdas; headLeft lets bytesWritten subtract
  // head bytes so that bytesStreamed_ counts only filler.
  auto progress = std::make_shared<Progress>(Progress{head.size(), fillerBytes});
  const QByteArray piece(kPiece, 'z');
  auto feed = [socket, progress, piece] {
    // Writes only while less than one piece is queued, so filler is queued a piece at a time as
    // the socket drains instead of all at once.
    while (progress->fillerLeft > 0 && socket->state() == QAbstractSocket::ConnectedState &&
           socket->bytesToWrite() < kPiece) {
      const qint64 size = std::min(kPiece, progress->fillerLeft);
      socket->write(piece.constData(), size);
      progress->fillerLeft -= size;
    }
    if (progress->fillerLeft == 0) {
      socket->disconnectFromHost();  // after what is still queued
    }
  };
  // For a 100-byte head, a first bytesWritten of 150 counts 100 as head and 50 as streamed filler.
  connect(socket, &QTcpSocket::bytesWritten, socket, [this, progress, feed](qint64 written) {
    const qint64 ofHead = std::min(written, progress->headLeft);
    progress->headLeft -= ofHead;
    bytesStreamed_ += written - ofHead;
    feed();
  });
  socket->write(head);
  feed();
}

class HttpTestServerThread::Runner : public QThread {
 public:
  Runner() {
    start();
    // The server and its sockets belong to the thread's event loop.
    context_.moveToThread(this);
    QMetaObject::invokeMethod(
        &context_, [this] { server_ = std::make_unique<HttpTestServer>(); }, Qt::BlockingQueuedConnection);
  }
  ~Runner() override {
    // The server is destroyed on its own thread, where its sockets and timers live, before quit
    // and wait end the loop.
    QMetaObject::invokeMethod(
        &context_, [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
    quit();
    wait();
  }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  template <typename Function>
  void onServer(Function function) {
    // Capturing function by reference holds because the blocking call returns only after it has
    // run.
    QMetaObject::invokeMethod(
        &context_, [this, &function] { function(*server_); }, Qt::BlockingQueuedConnection);
  }
  const HttpTestServer& server() const { return *server_; }

 private:
  QObject context_;
  std::unique_ptr<HttpTestServer> server_;
};

HttpTestServerThread::HttpTestServerThread() : runner_(std::make_unique<Runner>()) {}

HttpTestServerThread::~HttpTestServerThread() = default;

void HttpTestServerThread::route(const QString& path, HttpTestServer::Response response) {
  runner_->onServer([&](HttpTestServer& server) { server.route(path, std::move(response)); });
}

QUrl HttpTestServerThread::url(const QString& pathAndQuery) const {
  return runner_->server().url(pathAndQuery);  // the port is fixed once the server listens
}

qint64 HttpTestServerThread::bytesStreamed() const {
  return runner_->server().bytesStreamed();
}

int HttpTestServerThread::openConnections() const {
  return runner_->server().openConnections();
}

}  // namespace vidlark::test
