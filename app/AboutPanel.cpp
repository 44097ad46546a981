/*
 * Builds the About window as a fixed-size dialog stacked top to bottom: the icon, the bold name, a
 * selectable plain-text version line, then a borderless, read-only text view holding the document
 * that makeCredits returns. The view is sized from that document's laid-out height at a fixed text
 * width, so the credits show in full without scroll bars.
 */
#include "app/AboutPanel.h"

#include <QLabel>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/ApplicationIcon.h"
#include "app/CloseKeys.h"
#include "app/ShellTexts.h"
#include "app/SystemFont.h"

namespace vidlark {
namespace {

// Text width of the credits in pixels; the view is made 4 wider and 4 taller than the document
// laid out at this width.
constexpr int kCreditsWidth = 260;

}  // namespace

AboutPanel::AboutPanel(const QString& version, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(ShellTexts::aboutTitle());
  closeOnStandardKeys(*this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(6);

  auto* icon = new QLabel(this);
  icon->setPixmap(applicationIcon().pixmap(64, 64));
  icon->setAlignment(Qt::AlignCenter);
  layout->addWidget(icon);

  auto* name = new QLabel(ShellTexts::applicationName(), this);
  name->setFont(systemFont(14, true));
  name->setAlignment(Qt::AlignCenter);
  layout->addWidget(name);

  auto* versionLine = new QLabel(ShellTexts::aboutVersion(version), this);
  versionLine->setTextFormat(Qt::PlainText);  // the version keys come from a file on disk
  versionLine->setFont(systemFont(TextStyle::caption));
  versionLine->setAlignment(Qt::AlignCenter);
  versionLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(versionLine);
  layout->addSpacing(8);

  auto* credits = new QTextEdit(this);
  credits->setObjectName(QStringLiteral("credits"));
  credits->setReadOnly(true);
  credits->setFrameShape(QFrame::NoFrame);
  credits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  credits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  credits->viewport()->setAutoFillBackground(false);
  // The credits take the window's text colour, so on their unfilled viewport they read like the
  // labels above them rather than like an edit field.
  QPalette palette = credits->palette();
  palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
  credits->setPalette(palette);
  // The document is given the view as its Qt parent before the unique_ptr releases it, so the
  // view's object tree owns it from then on.
  std::unique_ptr<QTextDocument> document = makeCredits();
  document->setParent(credits);
  credits->setDocument(document.release());
  // The width has to be set before size() is read on the next line, because the height depends on
  // how the text wraps at this width.
  credits->document()->setTextWidth(kCreditsWidth);
  credits->setFixedSize(kCreditsWidth + 4, static_cast<int>(credits->document()->size().height()) + 4);
  layout->addWidget(credits, 0, Qt::AlignHCenter);

  // Fixes the window to the layout's size, so the dialog cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

AboutPanel::~AboutPanel() = default;

// Returns a new document that the caller owns; with a zero document margin, the view's size is the
// text's own size.
std::unique_ptr<QTextDocument> AboutPanel::makeCredits() {
  auto document = std::make_unique<QTextDocument>();
  document->setDocumentMargin(0);
  QTextCursor cursor(document.get());
  QTextBlockFormat paragraph;
  paragraph.setAlignment(Qt::AlignHCenter);
  paragraph.setBottomMargin(8);

  const struct {
    QString text;
    bool bold;
  } paragraphs[] = {
      {ShellTexts::creditsTagline(), true},
      {ShellTexts::creditsDescription(), false},
      {ShellTexts::creditsBuiltFor(), false},
  };
  // An empty document already holds one block, so the first paragraph takes that block's format
  // and only later ones open new blocks; no empty paragraph is left at the top.
  bool first = true;
  for (const auto& [text, bold] : paragraphs) {
    if (first) {
      cursor.setBlockFormat(paragraph);
      first = false;
    } else {
      cursor.insertBlock(paragraph);
    }
    // The character format applies to each insertion separately, so each paragraph gets its own
    // weight at size 11.
    QTextCharFormat characters;
    characters.setFont(systemFont(11, bold));
    cursor.insertText(text, characters);
  }
  return document;
}

}  // namespace vidlark
