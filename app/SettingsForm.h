#pragma once

#include <QColor>
#include <QString>

class QGroupBox;
class QLabel;
class QLayout;
class QWidget;
class QVBoxLayout;

namespace vidlark::form {

// The pieces the Settings tabs are built from: grouped sections stacked in a scrolling form, captions in the
// caption font and the secondary colour, and the three status colours. Every label shows plain text: device
// names, paths and status lines come from outside and are never read as markup.

inline QColor red() {
  return QColor(0xe5, 0x39, 0x35);
}
inline QColor green() {
  return QColor(0x2e, 0xa0, 0x43);
}
inline QColor orange() {
  return QColor(0xef, 0x8a, 0x17);
}

// A scrolling page on `tab`; sections go into the returned layout, top to bottom.
QVBoxLayout* makeForm(QWidget& tab);
// A titled section added to the form.
QGroupBox* addSection(QVBoxLayout& form, const QString& title);
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
// A wrapping caption below the control it explains.
QLabel* caption(const QString& text, QWidget* parent = nullptr);
// The label's text drawn in a fixed colour, in either appearance.
void setTextColor(QLabel& label, const QColor& colour);

}  // namespace vidlark::form
