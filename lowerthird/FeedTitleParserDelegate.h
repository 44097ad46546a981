#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vidlark::lowerthird {

// Collects the titles of a feed's items (RSS "item") or entries (Atom "entry") from a stream of XML events.
// Element names are the qualified names as written: without namespace processing "media:title" is not "title".
class FeedTitleParserDelegate {
 public:
  void didStartElement(QStringView qualifiedName);
  void foundCharacters(QStringView text);
  void didEndElement(QStringView qualifiedName);

  const QStringList& titles() const { return titles_; }

 private:
  QStringList titles_;
  bool isInsideItem_ = false;
  bool isInsideTitle_ = false;
  QString currentTitle_;
};

// The item and entry titles of a feed document in document order, or nothing when the document is not well-formed
// XML. Character data inside a title is collected, that of its child elements too; CDATA sections are not. External
// entities are never resolved and entity expansion is bounded.
std::optional<QStringList> parseFeedTitles(const QByteArray& document);

}  // namespace vidlark::lowerthird
