#include "platform/desktop/PropertyList.h"

#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>

namespace vidlark::desktop {
namespace {

// The text of the element the reader stands on, up to its end tag. An entity reference the reader could not
// resolve (it would silently drop it) makes the document unreadable, as does a child element.
std::optional<QString> readText(QXmlStreamReader& reader) {
  QString text;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::Characters:
        text += reader.text();
        break;
      case QXmlStreamReader::Comment:
      case QXmlStreamReader::ProcessingInstruction:
        break;
      case QXmlStreamReader::EndElement:
        return text;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// Reads the value whose start element the reader stands on; nothing on any fault.
std::optional<QVariant> readValue(QXmlStreamReader& reader) {
  const QStringView name = reader.name();
  if (name == u"dict") {
    QVariantMap map;
    while (reader.readNextStartElement()) {
      if (reader.name() != u"key") {
        return std::nullopt;
      }
      const std::optional<QString> key = readText(reader);
      if (!key || reader.hasError() || !reader.readNextStartElement()) {
        return std::nullopt;
      }
      std::optional<QVariant> value = readValue(reader);
      if (!value) {
        return std::nullopt;
      }
      map.insert(*key, *value);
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
  const std::optional<QString> read = readText(reader);
  if (!read || reader.hasError()) {
    return std::nullopt;
  }
  const QString& text = *read;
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
  // The prolog: a document type may name the usual external DTD (never fetched), but one that declares entities
  // is refused, since the reader would expand internal ones and silently drop external ones.
  while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
    if (reader.tokenType() == QXmlStreamReader::DTD &&
        (!reader.entityDeclarations().isEmpty() || !reader.notationDeclarations().isEmpty())) {
      return std::nullopt;
    }
  }
  if (reader.tokenType() != QXmlStreamReader::StartElement || reader.name() != u"plist" ||
      !reader.readNextStartElement()) {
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
