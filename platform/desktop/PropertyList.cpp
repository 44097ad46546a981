#include "platform/desktop/PropertyList.h"

#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>

namespace vidlark::desktop {
namespace {

// Reads the value whose start element the reader stands on; nothing on any fault.
std::optional<QVariant> readValue(QXmlStreamReader& reader) {
  const QStringView name = reader.name();
  if (name == u"dict") {
    QVariantMap map;
    while (reader.readNextStartElement()) {
      if (reader.name() != u"key") {
        return std::nullopt;
      }
      const QString key = reader.readElementText();
      if (reader.hasError() || !reader.readNextStartElement()) {
        return std::nullopt;
      }
      std::optional<QVariant> value = readValue(reader);
      if (!value) {
        return std::nullopt;
      }
      map.insert(key, *value);
    }
    return reader.hasError() ? std::nullopt : std::optional<QVariant>(map);
  }
  if (name == u"array") {
    QVariantList list;
    while (reader.readNextStartElement()) {
      std::optional<QVariant> value = readValue(reader);
      if (!value) {
        return std::nullopt;
      }
      list.append(*value);
    }
    return reader.hasError() ? std::nullopt : std::optional<QVariant>(list);
  }
  if (name == u"true" || name == u"false") {
    const bool value = name == u"true";
    reader.skipCurrentElement();
    return reader.hasError() ? std::nullopt : std::optional<QVariant>(value);
  }
  const QString elementName = name.toString();
  const QString text = reader.readElementText();
  if (reader.hasError()) {
    return std::nullopt;
  }
  if (elementName == u"string" || elementName == u"date") {
    return QVariant(text);
  }
  if (elementName == u"integer") {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<QVariant>(value) : std::nullopt;
  }
  if (elementName == u"real") {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<QVariant>(value) : std::nullopt;
  }
  if (elementName == u"data") {
    return QVariant(QByteArray::fromBase64(text.toLatin1()));
  }
  return std::nullopt;
}

}  // namespace

std::optional<QVariant> readPropertyList(const QByteArray& xml) {
  QXmlStreamReader reader(xml);
  if (!reader.readNextStartElement() || reader.name() != u"plist" || !reader.readNextStartElement()) {
    return std::nullopt;
  }
  std::optional<QVariant> value = readValue(reader);
  if (!value) {
    return std::nullopt;
  }
  // Only closing tags, comments and white space may follow the one top-level value.
  if (reader.readNextStartElement() || reader.hasError()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace vidlark::desktop
