// Feed documents come from any web server the user names.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "lowerthird/FeedTitleParserDelegate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto titles = vidlark::lowerthird::parseFeedTitles(
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (titles) {
    for (const QString& title : *titles) {
      // Titles are trimmed and never empty.
      FUZZ_CHECK(!title.isEmpty());
      FUZZ_CHECK(title == title.trimmed());
    }
  }
  return 0;
}
