#include "lowerthird/FeedTitleParserDelegate.h"

#include <QXmlStreamReader>

namespace vidlark::lowerthird {

namespace {

// Far more than any feed's own entities need, far less than an expansion bomb reaches.
constexpr int kEntityExpansionLimit = 4096;

bool isItemElement(QStringView name) {
  return name == u"item" || name == u"entry";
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
  QXmlStreamReader reader(document);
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
