/*
 * A parameterized table runs the feed title parser over raw byte documents. Each case gives either
 * the expected list of titles or nothing, meaning the parser must reject the document, and the
 * test first checks that presence matches and only then compares the lists. The cases cover RSS
 * 1.0, RSS 2.0 and Atom layouts, prefixed and wrongly cased names, CDATA, whitespace, entity
 * handling, declared and undeclared wide encodings, and malformed input. The wide-encoding
 * documents are built when the table is initialised, by re-encoding a UTF-8 source.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringConverter>
#include <QStringList>

#include <optional>
#include <ostream>

#include "lowerthird/FeedTitleParserDelegate.h"
#include "tests/lowerthird/QtPrinters.h"

namespace vidlark::lowerthird {
namespace {

// One row of the table; name doubles as the generated test name.
struct FeedCase {
  const char* name;
  QByteArray document;
  std::optional<QStringList> titles;  // nothing: the document does not parse
};

// Found by gtest through argument lookup, so a failing case prints its name rather than its
// document bytes.
void PrintTo(const FeedCase& feedCase, std::ostream* out) {
  *out << feedCase.name;
}

class FeedTitleParserTest : public ::testing::TestWithParam<FeedCase> {};

// The document in a wide encoding, with or without the byte-order mark.
QByteArray encoded(const char* document, QStringConverter::Encoding encoding, bool withMark) {
  // The flag alone decides whether a byte-order mark is written ahead of the text.
  QStringEncoder encoder(encoding, withMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
  return encoder.encode(QString::fromUtf8(document));
}

// Declares UTF-16 in its prologue, so the encoded copies test a declaration that agrees with the
// real byte layout, with and without a mark.
constexpr const char* kDeclaredUtf16 =
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?><rss><channel><item><title>Caf\u00e9 \u2014 one</title></item>"
    "</channel></rss>";
// Carries no declaration, so its wide copies can only be recognised from the bytes themselves.
constexpr const char* kUndeclared = "<rss><channel><item><title>Plain</title></item></channel></rss>";

TEST_P(FeedTitleParserTest, CollectsItemAndEntryTitles) {
  const FeedCase& feedCase = GetParam();
  const std::optional<QStringList> titles = parseFeedTitles(feedCase.document);
  // Asserting presence first keeps the dereference below from touching an empty optional.
  ASSERT_EQ(titles.has_value(), feedCase.titles.has_value());
  if (titles) {
    EXPECT_EQ(*titles, *feedCase.titles);
  }
}

// Titles are collected only from item and entry elements without a prefix, then trimmed at the
// ends and skipped when blank. Bounded expansion: e stands for ten d, each ten c, each ten b, each
// ten a of 50 characters, so 10 × 10 × 10 × 10 × 50 = 500,000 characters, and the parser must
// refuse the document. chopped(1) leaves an odd byte count, cutting the last UTF-16 unit in half,
// which must also be refused.
const FeedCase kFeedCases[] = {
    {"Rss2SkipsChannelAndImageTitles",
     R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>The Channel</title>
<image><title>Logo</title><url>http://x/logo.png</url></image>
<item><title>First headline</title><link>http://x/1</link></item>
<item><title>  Second &amp; more  </title><description>Body</description></item>
</channel></rss>)",
     QStringList{"First headline", "Second & more"}},
    {"Rss1ItemsBesideTheChannel",
     R"(<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/">
<channel rdf:about="http://x/"><title>RDF Channel</title></channel>
<item rdf:about="http://x/a"><title>Alpha</title></item>
<item rdf:about="http://x/b"><title>Beta</title></item>
</rdf:RDF>)",
     QStringList{"Alpha", "Beta"}},
    {"AtomEntriesNeverTheFeedTitle",
     R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom"><title>My Feed</title><subtitle>sub</subtitle>
<entry><title type="text">Entry one</title><id>1</id></entry>
<entry><id>2</id><title type="html">Entry &lt;two&gt;</title></entry>
</feed>)",
     QStringList{"Entry one", "Entry <two>"}},
    {"PrefixedTitlesDoNotCount",
     R"(<rss xmlns:media="http://search.yahoo.com/mrss/" xmlns:dc="http://purl.org/dc/elements/1.1/"><channel>
<item><media:title>Media</media:title><dc:title>Dublin</dc:title><title>Plain</title></item>
<item><media:title>Only media</media:title></item>
</channel></rss>)",
     QStringList{"Plain"}},
    {"NamesAreCaseSensitive",
     "<rss><channel><Item><title>Upper item</title></Item><item><Title>Upper title</Title>"
     "</item><ENTRY><title>x</title></ENTRY></channel></rss>",
     QStringList{}},
    {"CdataIsNotCollected",
     "<rss><channel><item><title><![CDATA[Hidden]]></title></item>"
     "<item><title>Seen <![CDATA[hidden]]>too</title></item></channel></rss>",
     QStringList{"Seen too"}},
    {"ChildMarkupTextIsCollected",
     "<rss><channel><item><title>Breaking <b>big</b> <i>news <u>today</u></i></title></item></channel></rss>",
     QStringList{"Breaking big news today"}},
    {"InnerLineBreaksStayOuterWhiteSpaceGoes",
     "<rss><channel><item><title>\n\t Line one\nLine two \r\n</title></item></channel></rss>",
     QStringList{"Line one\nLine two"}},
    {"BlankTitlesAreSkipped",
     "<rss><channel><item><title>   </title></item><item><title>\n\t</title></item><item><title/></item>"
     "<item><title>Real</title></item></channel></rss>",
     QStringList{"Real"}},
    {"CharacterAndInternalEntitiesExpand",
     R"(<!DOCTYPE rss [<!ENTITY brand "Vidlark News">]><rss><channel>)"
     R"(<item><title>&brand; &#8212; caf&#xE9;</title></item></channel></rss>)",
     QStringList{QString::fromUtf8("Vidlark News \u2014 caf\u00e9")}},
    {"ExternalEntitiesAreNeverResolved",
     R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY secret SYSTEM "file:///etc/passwd">]>)"
     R"(<rss><channel><item><title>Before&secret;After</title></item></channel></rss>)",
     QStringList{"BeforeAfter"}},
    {"EntityExpansionIsBounded",
     R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">)"
     R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">)"
     R"(<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">]>)"
     R"(<rss><channel><item><title>&e;</title></item></channel></rss>)",
     std::nullopt},
    {"Latin1DeclaredEncoding",
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel><item><title>Caf\xe9 cr\xe8me</title></item>"
     "</channel></rss>",
     QStringList{QString::fromUtf8("Caf\u00e9 cr\u00e8me")}},
    {"Windows1252DeclaredEncoding",
     "<?xml version=\"1.0\" encoding=\"windows-1252\"?><rss><channel><item><title>\x93Quoted\x94</title></item>"
     "</channel></rss>",
     QStringList{QString::fromUtf8("\u201cQuoted\u201d")}},
    {"Utf16BigEndianWithoutMark", encoded(kDeclaredUtf16, QStringConverter::Utf16BE, false),
     QStringList{QString::fromUtf8("Caf\u00e9 \u2014 one")}},
    {"Utf16LittleEndianWithoutMark", encoded(kDeclaredUtf16, QStringConverter::Utf16LE, false),
     QStringList{QString::fromUtf8("Caf\u00e9 \u2014 one")}},
    {"Utf16BigEndianWithMark", encoded(kDeclaredUtf16, QStringConverter::Utf16BE, true),
     QStringList{QString::fromUtf8("Caf\u00e9 \u2014 one")}},
    {"Utf16BigEndianUndeclared", encoded(kUndeclared, QStringConverter::Utf16BE, false), QStringList{"Plain"}},
    {"Utf32BigEndianWithoutMark", encoded(kUndeclared, QStringConverter::Utf32BE, false), QStringList{"Plain"}},
    {"Utf16TruncatedInACharacterIsMalformed", encoded(kUndeclared, QStringConverter::Utf16BE, false).chopped(1),
     std::nullopt},
    {"InvalidUtf8IsMalformed", "<rss><channel><item><title>Caf\xe9</title></item></channel></rss>", std::nullopt},
    {"HtmlErrorPageIsMalformed",
     "<!DOCTYPE html><html><head><title>404</title></head><body><p>Not found<br></body></html>", std::nullopt},
    {"TruncatedDocumentIsMalformed", "<rss><channel><item><title>Cut off", std::nullopt},
    {"UndeclaredEntityIsMalformed", "<rss><channel><item><title>a&nbsp;b</title></item></channel></rss>", std::nullopt},
    {"EmptyBodyIsMalformed", "", std::nullopt},
    {"BlankBodyIsMalformed", " \n\t ", std::nullopt},
    {"WellFormedWithoutItemsHasNoTitles", "<rss><channel><title>Only the channel</title></channel></rss>",
     QStringList{}},
};

// The generator uses each case's name as the test suffix, so names must be unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(Fixtures, FeedTitleParserTest, ::testing::ValuesIn(kFeedCases),
                         [](const ::testing::TestParamInfo<FeedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vidlark::lowerthird
