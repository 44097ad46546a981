#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace vidlark {

// One page of the built-in manual. The pages are markdown files compiled into the program
// (resources/help/<id>.md).
struct HelpTopic {
  QString id;  // unique; the page's key
  QString title;
  QString systemImage;  // the symbol beside the title
  QString body;         // markdown, beginning with "# " and the title

  // The twelve pages, in sidebar order.
  static const std::vector<HelpTopic>& all();

  // The pages whose title, or failing that whose raw markdown, contains the query (trimmed) in any letter case,
  // in sidebar order; every page for a query that is empty once trimmed.
  static std::vector<HelpTopic> filtered(const QString& query, const std::vector<HelpTopic>& topics = all());
  // The page with the identifier, else the first page: there is always one to show.
  static const HelpTopic& selected(const std::optional<QString>& id, const std::vector<HelpTopic>& topics = all());
};

}  // namespace vidlark
