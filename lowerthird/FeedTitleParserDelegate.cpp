#include "lowerthird/FeedTitleParserDelegate.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

namespace vidlark::lowerthird {

namespace {

// Far more than any feed's own entities need, far less than an expansion bomb reaches.
constexpr int kEntityExpansionLimit = 4096;

bool isItemElement(QStringView name) {
  return name == u"item" || name == u"entry";
}

// UTF-16 and UTF-32 documents told apart by their first bytes, with or without a byte-order mark, as XML's
// encoding detection does (a document without a mark starts with "<"). The reader itself would take a declared
// "UTF-16" in the machine's byte order and fail on a big-endian feed without a mark.
std::optional<QStringConverter::Encoding> wideEncoding(const QByteArray& document) {
  const auto byte = [&](qsizetype i) { return i < document.size() ? static_cast<unsigned char>(document[i]) : 0x100; };
  if (byte(0) == 0x00 && byte(1) == 0x00 &&
      ((byte(2) == 0xFE && byte(3) == 0xFF) || (byte(2) == 0x00 && byte(3) == '<'))) {
    return QStringConverter::Utf32BE;
  }
  if (((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == '<' && byte(1) == 0x00)) && byte(2) == 0x00 &&
      byte(3) == 0x00) {
    return QStringConverter::Utf32LE;
  }
  if ((byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0x00 && byte(1) == '<')) {
    return QStringConverter::Utf16BE;
  }
  if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == '<' && byte(1) == 0x00)) {
    return QStringConverter::Utf16LE;
  }
  return std::nullopt;
}

}  // namespace

void FeedTitleParserDelegate::didStartElement(QStringView qualifiedName) {
  if (isItemElement(qualifiedName)) {
    isInsideItem_ = true;
  } else if (qualifiedName == u"title" && isInsideItem_) {
    isInsideTitle_ = true;
    currentTitle_.clear();
  }
}

void FeedTitleParserDelegate::foundCharacters(QStringView text) {
  if (isInsideTitle_) {
    currentTitle_.append(text);
  }
}

void FeedTitleParserDelegate::didEndElement(QStringView qualifiedName) {
  if (isItemElement(qualifiedName)) {
    isInsideItem_ = false;
  } else if (qualifiedName == u"title") {
    if (isInsideTitle_) {
      const QString title = currentTitle_.trimmed();
      if (!title.isEmpty()) {
        titles_.append(title);
      }
    }
    isInsideTitle_ = false;
  }
}

std::optional<QStringList> parseFeedTitles(const QByteArray& document) {
  QXmlStreamReader reader;
  if (const auto encoding = wideEncoding(document)) {
    // Decoded here; a reader given text ignores the declared encoding.
    QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(document);
    if (decoder.hasError()) {
      return std::nullopt;
    }
    reader.addData(text);
  } else {
    reader.addData(document);
  }
  reader.setNamespaceProcessing(false);
  reader.setEntityExpansionLimit(kEntityExpansionLimit);
  FeedTitleParserDelegate delegate;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        delegate.didStartElement(reader.qualifiedName());
        break;
      case QXmlStreamReader::EndElement:
        delegate.didEndElement(reader.qualifiedName());
        break;
      case QXmlStreamReader::Characters:
        if (!reader.isCDATA()) {
          delegate.foundCharacters(reader.text());
        }
        break;
      default:
        // Comments, processing instructions, the DTD and unresolved entity references carry no title text.
        break;
    }
  }
  if (reader.hasError()) {
    return std::nullopt;
  }
  return delegate.titles();
}

}  // namespace vidlark::lowerthird
