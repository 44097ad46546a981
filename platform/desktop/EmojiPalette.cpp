/*
 * Builds a popup grid of tool buttons from a fixed emoji list, kColumns to a row. A click emits
 * picked with that button's text and closes the popup, which deletes it. popup places the grid so
 * it stays on one screen, and buttonFor finds a button by the text stored in its property.
 */
#include "platform/desktop/EmojiPalette.h"

#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace vidlark::desktop {

namespace {

constexpr const char* kEmojiFamily = "Noto Color Emoji";
constexpr const char* kEmojiProperty = "emoji";

}  // namespace

const QStringList& EmojiPalette::emoji() {
  // The list is built on first use and then kept for the life of the program.
  static const QStringList list = [] {
    // Faces, hands, symbols and things a presenter reaches for, eight to a row.
    const char32_t codes[] = {
        0x1F600, 0x1F603, 0x1F604, 0x1F601, 0x1F606, 0x1F605, 0x1F602, 0x1F642,  //
        0x1F609, 0x1F60A, 0x1F60D, 0x1F929, 0x1F60E, 0x1F914, 0x1F62E, 0x1F622,  //
        0x1F44B, 0x1F44D, 0x1F44F, 0x1F64C, 0x1F64F, 0x1F4AA, 0x270C,  0x1F440,  //
        0x2764,  0x1F525, 0x2B50,  0x2728,  0x1F389, 0x1F38A, 0x1F381, 0x1F3C6,  //
        0x2705,  0x274C,  0x26A0,  0x2757,  0x2753,  0x1F4A1, 0x1F4E3, 0x1F514,  //
        0x1F3B5, 0x1F3A4, 0x1F3AC, 0x1F4F7, 0x1F4FA, 0x1F399, 0x1F4BB, 0x1F4F1,  //
        0x2600,  0x1F324, 0x26C5,  0x1F327, 0x2744,  0x1F308, 0x1F30D, 0x1F680,  //
        0x2615,  0x1F355, 0x1F382, 0x1F37F, 0x1F4C5, 0x23F0,  0x1F4CD, 0x1F4AC,  //
    };
    QStringList out;
    for (char32_t code : codes) {
      QString text = QString::fromUcs4(&code, 1);
      // Characters from the older blocks draw as text unless asked for as emoji.
      if (code < 0x1F000) {
        // Appends the variation selector that asks for emoji presentation, so a code point in an
        // older block still draws in color.
        text += QChar(0xFE0F);
      }
      out.append(text);
    }
    return out;
  }();
  return list;
}

EmojiPalette::EmojiPalette(QWidget* parent) : QFrame(parent, Qt::Popup) {
  setFrameShape(QFrame::StyledPanel);
  // Closing deletes the palette, so a pointer to it is dangling after a pick or an outside click.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 8, 8, 8);
  grid->setSpacing(2);
  QFont font(QString::fromLatin1(kEmojiFamily));
  // With 34-pixel cells, the glyphs are 22 pixels (68 / 3 in integer arithmetic).
  font.setPixelSize(kCellSize * 2 / 3);
  const QStringList& all = emoji();
  for (qsizetype i = 0; i < all.size(); ++i) {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setFont(font);
    button->setText(all[i]);
    button->setFixedSize(kCellSize, kCellSize);
    button->setProperty(kEmojiProperty, all[i]);
    // The text is captured by value, so each button emits its own emoji whatever happens to the
    // list.
    connect(button, &QToolButton::clicked, this, [this, text = all[i]] {
      emit picked(text);
      close();
    });
    // Index 10 lands in row 1, column 2.
    grid->addWidget(button, static_cast<int>(i / kColumns), static_cast<int>(i % kColumns));
  }
}

void EmojiPalette::popup(QPoint globalPosition) {
  adjustSize();
  QRect frame(globalPosition, sizeHint());
  if (QScreen* screen = QGuiApplication::screenAt(globalPosition)) {
    const QRect available = screen->availableGeometry();
    // The right and bottom edges are clamped first, then the left and top. A grid larger than the
    // screen therefore keeps its top-left corner on screen.
    frame.moveRight(std::min(frame.right(), available.right()));
    frame.moveBottom(std::min(frame.bottom(), available.bottom()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
  }
  move(frame.topLeft());
  show();
}

QAbstractButton* EmojiPalette::buttonFor(const QString& text) const {
  // The property is matched instead of the button text, so the search does not depend on what the
  // button displays.
  for (QToolButton* button : findChildren<QToolButton*>()) {
    if (button->property(kEmojiProperty).toString() == text) {
      return button;
    }
  }
  return nullptr;
}

}  // namespace vidlark::desktop
