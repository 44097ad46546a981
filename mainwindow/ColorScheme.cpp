/*
 * Builds the application's light and dark QPalettes from one table of role colours per scheme, and
 * sets one of them on a window. Both schemes go through paletteFrom, so a role mapping changed
 * there reaches both at once. A Roles field left out of either designated initialiser stays a
 * default-constructed, invalid QColor, so each new field must be filled in both palettes.
 */
#include "mainwindow/ColorScheme.h"

#include <QColor>
#include <QWidget>

namespace vidlark::mainwindow {
namespace {

// One colour per palette role the two schemes differ on; BrightText has no field because
// paletteFrom sets it to the same fixed red in both.
struct Roles {
  QColor window, windowText, base, alternateBase, text, button, buttonText, highlight, highlightedText, link,
      placeholder, toolTipBase, toolTipText, light, mid, dark, shadow, disabledText, disabledHighlight, disabledButton;
};

// The group-less setColor calls fill the Active, Inactive and Disabled groups alike, so the
// Disabled overrides at the end must come after them, or these calls would overwrite them.
QPalette paletteFrom(const Roles& r) {
  QPalette palette;
  palette.setColor(QPalette::Window, r.window);
  palette.setColor(QPalette::WindowText, r.windowText);
  palette.setColor(QPalette::Base, r.base);
  palette.setColor(QPalette::AlternateBase, r.alternateBase);
  palette.setColor(QPalette::Text, r.text);
  palette.setColor(QPalette::Button, r.button);
  palette.setColor(QPalette::ButtonText, r.buttonText);
  palette.setColor(QPalette::BrightText, Qt::red);
  palette.setColor(QPalette::Highlight, r.highlight);
  palette.setColor(QPalette::HighlightedText, r.highlightedText);
  palette.setColor(QPalette::Link, r.link);
  palette.setColor(QPalette::PlaceholderText, r.placeholder);
  palette.setColor(QPalette::ToolTipBase, r.toolTipBase);
  palette.setColor(QPalette::ToolTipText, r.toolTipText);
  palette.setColor(QPalette::Light, r.light);
  // Midlight takes the Light colour, so neither scheme has a separate midlight value.
  palette.setColor(QPalette::Midlight, r.light);
  palette.setColor(QPalette::Mid, r.mid);
  palette.setColor(QPalette::Dark, r.dark);
  palette.setColor(QPalette::Shadow, r.shadow);
  // The three text roles share one disabled colour, and HighlightedText takes the same one just
  // below.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, r.disabledText);
  }
  palette.setColor(QPalette::Disabled, QPalette::HighlightedText, r.disabledText);
  // A disabled control must not look like one that answers: no accent colour in its track or selection, and a
  // flatter face (the style draws a slider's filled track in the highlight and its handle from the button colour).
  palette.setColor(QPalette::Disabled, QPalette::Highlight, r.disabledHighlight);
  // Button, Light and Midlight all take one colour in the Disabled group, so a disabled control's
  // face and bevel blend into a single flat tone.
  palette.setColor(QPalette::Disabled, QPalette::Button, r.disabledButton);
  palette.setColor(QPalette::Disabled, QPalette::Light, r.disabledButton);
  palette.setColor(QPalette::Disabled, QPalette::Midlight, r.disabledButton);
  return palette;
}

}  // namespace

// Here highlight and link are the same value; darkPalette gives link its own value.
QPalette lightPalette() {
  return paletteFrom({
      .window = QColor(0xEC, 0xEC, 0xEC),
      .windowText = QColor(0x1D, 0x1D, 0x1F),
      .base = QColor(0xFF, 0xFF, 0xFF),
      .alternateBase = QColor(0xF5, 0xF5, 0xF5),
      .text = QColor(0x1D, 0x1D, 0x1F),
      .button = QColor(0xF6, 0xF6, 0xF6),
      .buttonText = QColor(0x1D, 0x1D, 0x1F),
      .highlight = QColor(0x0A, 0x64, 0xD8),
      .highlightedText = QColor(0xFF, 0xFF, 0xFF),
      .link = QColor(0x0A, 0x64, 0xD8),
      .placeholder = QColor(0x8E, 0x8E, 0x93),
      .toolTipBase = QColor(0xFF, 0xFF, 0xF0),
      .toolTipText = QColor(0x1D, 0x1D, 0x1F),
      .light = QColor(0xFF, 0xFF, 0xFF),
      .mid = QColor(0xB8, 0xB8, 0xB8),
      .dark = QColor(0x9A, 0x9A, 0x9A),
      .shadow = QColor(0x50, 0x50, 0x50),
      .disabledText = QColor(0xA0, 0xA0, 0xA5),
      .disabledHighlight = QColor(0xC4, 0xC4, 0xC8),
      .disabledButton = QColor(0xE4, 0xE4, 0xE4),
  });
}

// Unlike lightPalette, link and highlight differ here, and shadow and dark are darker than base.
QPalette darkPalette() {
  return paletteFrom({
      .window = QColor(0x2A, 0x2A, 0x2C),
      .windowText = QColor(0xEC, 0xEC, 0xEE),
      .base = QColor(0x1E, 0x1E, 0x20),
      .alternateBase = QColor(0x26, 0x26, 0x28),
      .text = QColor(0xEC, 0xEC, 0xEE),
      .button = QColor(0x3A, 0x3A, 0x3C),
      .buttonText = QColor(0xEC, 0xEC, 0xEE),
      .highlight = QColor(0x2F, 0x7B, 0xF0),
      .highlightedText = QColor(0xFF, 0xFF, 0xFF),
      .link = QColor(0x5A, 0xA2, 0xFF),
      .placeholder = QColor(0x8E, 0x8E, 0x93),
      .toolTipBase = QColor(0x3A, 0x3A, 0x3C),
      .toolTipText = QColor(0xEC, 0xEC, 0xEE),
      .light = QColor(0x4A, 0x4A, 0x4C),
      .mid = QColor(0x33, 0x33, 0x35),
      .dark = QColor(0x18, 0x18, 0x1A),
      .shadow = QColor(0x00, 0x00, 0x00),
      .disabledText = QColor(0x70, 0x70, 0x74),
      .disabledHighlight = QColor(0x4E, 0x4E, 0x52),
      .disabledButton = QColor(0x30, 0x30, 0x32),
  });
}

// Replaces the whole palette each time; ContentView calls this again on every change of its
// dark-mode setting, whether or not the window is on screen.
void applyColorScheme(QWidget& window, bool dark) {
  window.setPalette(dark ? darkPalette() : lightPalette());
}

}  // namespace vidlark::mainwindow
