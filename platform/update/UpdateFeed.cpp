/*
 * Parses the feed JSON into an UpdateFeed, refusing with a readable reason at the first rule the
 * feed breaks.
 */
#include "platform/update/UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vidlark::update {

namespace {

UpdateFeed::Parsed refuse(const QString& why) {
  return UpdateFeed::Parsed{std::nullopt, why};
}

}  // namespace

UpdateFeed::Parsed UpdateFeed::parse(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    return refuse(QStringLiteral("The update feed could not be read."));
  }
  const QJsonObject object = document.object();
  UpdateFeed feed;
  feed.version = object.value("version").toString();
  const QJsonValue build = object.value("build");
  const QJsonValue length = object.value("length");
  feed.notes = object.value("notes").toString();
  feed.downloadUrl = QUrl(object.value("url").toString(), QUrl::StrictMode);
  feed.sha256 = QByteArray::fromHex(object.value("sha256").toString().toLatin1());
  // JSON numbers arrive as doubles; build and length must both be present, numeric and at least 1.
  if (feed.version.isEmpty() || !build.isDouble() || build.toDouble() < 1 || !length.isDouble() ||
      length.toDouble() < 1) {
    return refuse(QStringLiteral("The update feed is incomplete."));
  }
  feed.build = static_cast<qint64>(build.toDouble());
  feed.length = static_cast<qint64>(length.toDouble());
  // Casting back refuses fractional values: a build of 42.5 is cast to 42, which no longer equals
  // 42.5.
  if (static_cast<double>(feed.build) != build.toDouble() || static_cast<double>(feed.length) != length.toDouble()) {
    return refuse(QStringLiteral("The update feed is incomplete."));
  }
  if (!feed.downloadUrl.isValid() || feed.downloadUrl.scheme() != QLatin1String("https") ||
      feed.downloadUrl.host().isEmpty()) {
    return refuse(QStringLiteral("The update feed names a download that is not a secure web address."));
  }
  // fromHex skips invalid characters, so the decoded size alone could accept bad text; requiring
  // both 64 characters and 32 bytes accepts only a well-formed digest.
  if (feed.sha256.size() != 32 || object.value("sha256").toString().size() != 64) {
    return refuse(QStringLiteral("The update feed has no valid checksum for its download."));
  }
  return Parsed{feed, {}};
}

}  // namespace vidlark::update
