// Help pages are ours, but the parser and the inline renderer must hold for any text: everything they are given is
// escaped, and only their own few tags come out.

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "app/HelpMarkdown.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString markdown = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  static const QRegularExpression ownTags(QStringLiteral(R"(</?(b|i|code)>|<a href="[^"<>]*">|</a>)"));
  for (const vidlark::help::Block& block : vidlark::help::parseBlocks(markdown)) {
    FUZZ_CHECK(!block.text.contains(u'\n'));
    if (block.kind == vidlark::help::Block::Kind::paragraph) {
      // Something besides spaces and tabs.
      FUZZ_CHECK(std::any_of(block.text.begin(), block.text.end(), [](QChar c) { return c != u' ' && c != u'\t'; }));
    }
    QString html = vidlark::help::renderInline(block.text);
    html.remove(ownTags);
    // Whatever is left is text, escaped: no markup of the page's own can get through.
    FUZZ_CHECK(!html.contains(u'<') && !html.contains(u'>') && !html.contains(u'"'));
  }
  return 0;
}
