#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

#include "platform/net/FetchPolicy.h"
#include "platform/net/FetchResult.h"

class QNetworkAccessManager;

namespace vidlark::net {

// GET requests to outside servers, each under its own FetchPolicy, over one network access manager (so requests
// whose policy keeps cookies share one in-memory cookie store). Lives on one thread: a request completes
// once, later, from the event loop of the context object's thread (never inside the call that started it), and only
// while that context lives.
class Fetcher : public QObject {
  Q_OBJECT

 public:
  using Completion = std::function<void(const FetchResult&)>;
  // Receives each chunk of a streamed body; returning false stops the transfer, failing it with `error` as detail.
  using ChunkSink = std::function<bool(const QByteArray& chunk, QString& error)>;

  explicit Fetcher(QObject* parent = nullptr);
  ~Fetcher() override;

  // Collects the body in memory.
  void get(const QUrl& url, const FetchPolicy& policy, QObject* context, Completion done);
  // Hands the body to `sink` chunk by chunk instead; the result's body stays empty.
  void stream(const QUrl& url, const FetchPolicy& policy, QObject* context, ChunkSink sink, Completion done);
  // Stops every transfer under way; each still completes, as cancelled.
  void abortAll();

  // True for an absolute address with a host, in a scheme the policy allows: the only ones ever asked for.
  static bool isFetchable(const QUrl& url, const FetchPolicy& policy);

 private:
  void start(const QUrl& url, const FetchPolicy& policy, QObject* context, ChunkSink sink, Completion done);
  QNetworkAccessManager& manager();

  QNetworkAccessManager* manager_ = nullptr;  // made on first use, child of this object
  class Transfer;
  QList<QPointer<Transfer>> transfers_;
};

}  // namespace vidlark::net
