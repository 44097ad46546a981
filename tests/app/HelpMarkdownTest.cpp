/*
 * Tests the help text parser and inline renderer: `parseBlocks` turning Markdown-like text into
 * typed blocks, `parseNumberedItem` reading one numbered line, and `renderInline` turning one
 * block's text into escaped HTML with bold, italic, code and link markup. Expected blocks are
 * built with small helpers so each case states only the kind, text, indent flag and number that
 * matter. Later tests push `renderInline` with very long unmatched marker runs and deep nesting,
 * checking that the text comes back whole.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "app/HelpMarkdown.h"

namespace vidlark::help {

// Declared in the same namespace as `Block` so gtest finds it by argument-dependent lookup and
// prints a readable block, with its kind as an integer, when an equality check fails.
void PrintTo(const Block& block, std::ostream* out) {
  *out << "{" << static_cast<int>(block.kind) << " \"" << block.text.toStdString() << "\" indent=" << block.indent
       << " number=" << block.number << "}";
}

namespace {

using Kind = Block::Kind;

// Each builder fills `Block`'s fields in order (kind, text, indent, number); only `item` can set
// the indent flag and only `numbered` sets a number, so every other block compares with `false`
// and 0.
Block heading1(const char* text) {
  return {Kind::heading1, QString::fromUtf8(text), false, 0};
}
Block heading2(const char* text) {
  return {Kind::heading2, QString::fromUtf8(text), false, 0};
}
Block paragraph(const char* text) {
  return {Kind::paragraph, QString::fromUtf8(text), false, 0};
}
Block item(const char* text, bool indent = false) {
  return {Kind::listItem, QString::fromUtf8(text), indent, 0};
}
Block numbered(qint64 number, const char* text) {
  return {Kind::numberedItem, QString::fromUtf8(text), false, number};
}
Block row(const char* text) {
  return {Kind::tableRow, QString::fromUtf8(text), false, 0};
}

// Examples from the cases: plain lines are joined with one space into a single paragraph until a
// blank or differently typed line ends it. Only `#` or `##` plus a space makes a heading, after at
// most three leading spaces. A line of only `-` and `|` gives no block, while `| --- |` with
// spaces is a row. Cells are joined with "  —  ", a cell of only spaces stays as an empty cell,
// and adjacent pipes add none. Only exactly two leading spaces before `- ` set the indent flag.
TEST(HelpMarkdownTest, LinesBecomeBlocksByTheFirstRuleThatApplies) {
  const struct {
    const char* markdown;
    std::vector<Block> blocks;
  } cases[] = {
      {"# Title\nplain\n\nmore", {heading1("Title"), paragraph("plain"), paragraph("more")}},
      {"one\ntwo", {paragraph("one two")}},
      {"  one \t\n\ttwo  ", {paragraph("one two")}},
      {"text\n# Heading", {paragraph("text"), heading1("Heading")}},
      {"text\n## Section\nafter", {paragraph("text"), heading2("Section"), paragraph("after")}},
      {"#  Spaced", {heading1(" Spaced")}},  // the text after the marker is not trimmed again
      {"### Three\n#NoSpace", {paragraph("### Three #NoSpace")}},
      {"   # Indented heading", {heading1("Indented heading")}},
      {"one\r\ntwo", {paragraph("one\r two")}},  // only line feeds end lines
      {"\n\n\t\n", {}},
      {"", {}},
      // Table lines.
      {"| a | b |", {row("a  —  b")}},
      {"|---|---|", {}},
      {"|", {}},
      {"| --- | --- |", {row("---  —  ---")}},
      {"| a |   | b |", {row("a  —    —  b")}},
      {"||a||b||", {row("a  —  b")}},
      {"text\n| a |\nmore", {paragraph("text"), row("a"), paragraph("more")}},
      // Bulleted items.
      {"- plain", {item("plain")}},
      {"  - indented", {item("indented", true)}},
      {"    - four spaces", {item("four spaces")}},
      {"\t- a tab", {item("a tab")}},
      {"   - three spaces", {item("three spaces")}},
      {"-no space", {paragraph("-no space")}},
      {"text\n- item\nmore", {paragraph("text"), item("item"), paragraph("more")}},
      // Numbered items.
      {"1. First\n2. Second", {numbered(1, "First"), numbered(2, "Second")}},
      {"2024. A year", {numbered(2024, "A year")}},
      {"1.\n1.5 a\n3.x", {paragraph("1. 1.5 a 3.x")}},
      {"text\n7. seven", {paragraph("text"), numbered(7, "seven")}},
  };
  // The markdown is streamed after the check so a failure names the case that broke.
  for (const auto& [markdown, blocks] : cases) {
    EXPECT_EQ(parseBlocks(QString::fromUtf8(markdown)), blocks) << markdown;
  }
}

// A case with no number expects `parseNumberedItem` to reject the line, so its text is ignored.
// The bounds are exact: INT64_MAX and INT64_MIN parse, one past either fails. One leading sign and
// leading zeros are allowed. Only the single space after the period is consumed, so "1.  two
// spaces" keeps one space in the text.
TEST(HelpMarkdownTest, ANumberedItemIsASigned64BitNumberAPeriodAndOneSpace) {
  const struct {
    const char* line;
    std::optional<qint64> number;
    const char* text;
  } cases[] = {
      {"1. x", 1, "x"},
      {"+5. x", 5, "x"},
      {"-3. x", -3, "x"},
      {"007. bond", 7, "bond"},
      {"1.  two spaces", 1, " two spaces"},
      {"9223372036854775807. max", INT64_MAX, "max"},
      {"-9223372036854775808. min", INT64_MIN, "min"},
      {"1. ", 1, ""},
      {"9223372036854775808. over", std::nullopt, ""},
      {"-9223372036854775809. under", std::nullopt, ""},
      {"99999999999999999999999. far over", std::nullopt, ""},
      {"1.", std::nullopt, ""},
      {"1.5 a", std::nullopt, ""},
      {"3.x", std::nullopt, ""},
      {". x", std::nullopt, ""},
      {"+. x", std::nullopt, ""},
      {"1a. x", std::nullopt, ""},
      {" 1. x", std::nullopt, ""},
      {"1 . x", std::nullopt, ""},
      {"--1. x", std::nullopt, ""},
      {"١. x", std::nullopt, ""},  // only ASCII digits count
      {"no period", std::nullopt, ""},
  };
  for (const auto& [line, number, text] : cases) {
    const auto parsed = parseNumberedItem(QString::fromUtf8(line));
    // `ASSERT` rather than `EXPECT`, so a mismatch stops the test before `parsed` is dereferenced
    // below.
    ASSERT_EQ(parsed.has_value(), number.has_value()) << line;
    if (parsed) {
      EXPECT_EQ(parsed->first, *number) << line;
      EXPECT_EQ(parsed->second, QString::fromUtf8(text)) << line;
    }
  }
}

// Escaping runs over the whole text before markup, so literal tags show as text. Inside backticks
// no further markup applies. A link needs non-empty text and an `https` target with something
// after the scheme, or a `mailto` target; any other target, or a quote in the target, leaves the
// bracket text as it was, escaped.
TEST(HelpMarkdownTest, InlineMarkupIsRenderedAfterEscapingAndUnmatchedMarkersStayLiteral) {
  const struct {
    const char* text;
    const char* html;
  } cases[] = {
      {"plain", "plain"},
      {"a < b & c > \"d\"", "a &lt; b &amp; c &gt; &quot;d&quot;"},
      {"<b>not bold</b>", "&lt;b&gt;not bold&lt;/b&gt;"},
      {"**bold**", "<b>bold</b>"},
      {"*italic*", "<i>italic</i>"},
      {"`code`", "<code>code</code>"},
      {"**bold *italic* bold**", "<b>bold <i>italic</i> bold</b>"},
      {"*italic **bold** italic*", "<i>italic <b>bold</b> italic</i>"},
      {"**`Ctrl+V`**", "<b><code>Ctrl+V</code></b>"},
      {"`**not bold** & <x>`", "<code>**not bold** &amp; &lt;x&gt;</code>"},
      {"**unclosed", "**unclosed"},
      {"*unclosed", "*unclosed"},
      {"`unclosed", "`unclosed"},
      {"a * b * c", "a * b * c"},
      {"**a < b**", "<b>a &lt; b</b>"},
      {"[site](https://example.com/a?b=1&c=2)", "<a href=\"https://example.com/a?b=1&amp;c=2\">site</a>"},
      {"[**bold** link](https://example.com)", "<a href=\"https://example.com\"><b>bold</b> link</a>"},
      {"[mail](mailto:help@example.com)", "<a href=\"mailto:help@example.com\">mail</a>"},
      {"[x](javascript:alert(1))", "[x](javascript:alert(1))"},
      {"[x](http://example.com)", "[x](http://example.com)"},
      {"[x](file:///etc/passwd)", "[x](file:///etc/passwd)"},
      {"[x](https://)", "[x](https://)"},
      {"[x](https://a.example/\"onclick=\")", "[x](https://a.example/&quot;onclick=&quot;)"},
      {"[no target]", "[no target]"},
      {"[](https://example.com)", "[](https://example.com)"},
  };
  for (const auto& [text, html] : cases) {
    EXPECT_EQ(renderInline(QString::fromUtf8(text)).toStdString(), html) << text;
  }
}

// kCount is 2^18; the repeats divide it by 4, 2 or 6 so each input stays near that length. In the
// second case, the first of the open brackets becomes the link's opener and the rest become link
// text, which is why kCount - 1 brackets sit inside the anchor.
TEST(HelpMarkdownTest, LongRunsOfUnmatchedMarkersStayLiteralText) {
  // Each of these once made the inline pass look ahead to the end of the text from every marker; they must finish
  // well within the test's time limit and give the same text back.
  constexpr int kCount = 262144;
  const struct {
    const char* name;
    QString text;
    QString html;
  } cases[] = {
      {"open brackets", QString(kCount, u'['), QString(kCount, u'[')},
      {"open brackets before one link", QString(kCount, u'[') + QStringLiteral("a](https://example.com)"),
       QStringLiteral("<a href=\"https://example.com\">") + QString(kCount - 1, u'[') + QStringLiteral("a</a>")},
      {"link middles without a close", QStringLiteral("[a](x").repeated(kCount / 4),
       QStringLiteral("[a](x").repeated(kCount / 4)},
      {"link middles before one close", QStringLiteral("[a](x").repeated(kCount / 4) + u')',
       QStringLiteral("[a](x").repeated(kCount / 4) + u')'},
      {"open brackets sharing one long target that is no link",
       QString(kCount / 2, u'[') + QStringLiteral("a](https:") + QString(kCount / 2, u'x') + u')',
       QString(kCount / 2, u'[') + QStringLiteral("a](https:") + QString(kCount / 2, u'x') + u')'},
      {"stars and spaces", QStringLiteral("* ").repeated(kCount / 2), QStringLiteral("* ").repeated(kCount / 2)},
      {"backticks", QString(kCount + 1, u'`'), QString(kCount + 1, u'`')},
      {"italic over bold pairs", u'*' + QStringLiteral("a**b**").repeated(kCount / 6),
       u'*' + QStringLiteral("a<b>b</b>").repeated(kCount / 6)},
  };
  // Compares `QString`s directly because the expected text is built as `QString` and is too long
  // for a useful `std::string` failure message.
  for (const auto& c : cases) {
    EXPECT_EQ(renderInline(c.text), c.html) << c.name;
  }
}

// When several open brackets precede one `](…)`, the earliest unmatched one becomes the link's
// opener. A target stops at its first `)`, and a `[` inside a target starts a new link rather than
// extending the old one. A backtick span containing `]` takes that bracket, so no link forms.
TEST(HelpMarkdownTest, ALinkTargetEndsAtTheFirstCloseAndNeverRunsOverAnotherLink) {
  const struct {
    const char* text;
    const char* html;
  } cases[] = {
      {"[[a](https://example.com)", "<a href=\"https://example.com\">[a</a>"},
      {"[a](https://example.com/[b](https://example.org)",
       "[a](https://example.com/<a href=\"https://example.org\">b</a>"},
      {"[a](https://example.com/b](c)", "[a](https://example.com/b](c)"},
      {"[a [b](https://example.com) c](https://example.org)",
       "<a href=\"https://example.com\">a [b</a> c](https://example.org)"},
      {"[a](https://example.com)[b](mailto:b@example.com)",
       "<a href=\"https://example.com\">a</a><a href=\"mailto:b@example.com\">b</a>"},
      {"[`]`](https://example.com)", "[<code>]</code>](https://example.com)"},
  };
  for (const auto& [text, html] : cases) {
    EXPECT_EQ(renderInline(QString::fromUtf8(text)).toStdString(), html) << text;
  }
}

// Fifty openers alternate between `**a ` and `*b `, then `c`, then the closers in reverse order,
// so each marker has a mirrored partner. The checks allow at most eight `<b>`/`<i>` tags in total
// and require at least one bold.
TEST(HelpMarkdownTest, DeepNestingStopsBeingMarkupButKeepsEveryWord) {
  QString text;
  for (int level = 0; level < 50; ++level) {
    text += level % 2 == 0 ? QStringLiteral("**a ") : QStringLiteral("*b ");
  }
  text += QStringLiteral("c");
  for (int level = 49; level >= 0; --level) {
    text += level % 2 == 0 ? QStringLiteral(" a**") : QStringLiteral(" b*");
  }
  const QString html = renderInline(text);
  // Only markers turn into markup: with the tags and the stars taken out, the words are all there.
  QString visible = html;
  visible.remove(QRegularExpression(QStringLiteral("</?[bi]>")));
  // `QString(text)` copies before `remove`, so `text` is left unchanged; `visible` was already
  // stripped of tags on the line above.
  EXPECT_EQ(visible.remove(u'*'), QString(text).remove(u'*'));
  EXPECT_LE(html.count(QStringLiteral("<b>")) + html.count(QStringLiteral("<i>")), 8);
  EXPECT_GE(html.count(QStringLiteral("<b>")), 1);
}

}  // namespace
}  // namespace vidlark::help
