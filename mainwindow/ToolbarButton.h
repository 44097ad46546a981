#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <functional>

class QFrame;

namespace vidlark::mainwindow {

// Draws a glyph centred in a rectangle, in the given colour.
using GlyphPainter = std::function<void(QPainter& painter, const QRectF& frame, const QColor& color)>;

// The glyph of a symbol by its name, at its natural size (16 points) centred in the frame.
GlyphPainter symbolGlyph(const QString& symbolName);

// The bone of the X-ray tile: a 12 x 4 capsule and four circles 6 across at (+-6, +-3) from the centre.
void paintXrayGlyph(QPainter& painter, const QRectF& frame, const QColor& color);

// The square face shared by the small buttons of the control groups, 22 x 22 at `frame`'s top-left: the glyph in
// the foreground colour; when on, behind it a rounded rectangle (radius 5) of yellow at 25 %, a yellow glow of
// radius 4 around glyph and background, and a 1.5-point yellow edge inside the rectangle.
void paintToolbarButtonFace(QPainter& painter, const QRectF& frame, const GlyphPainter& glyph, bool isOn,
                            const QColor& foreground);

// A plain button with that face; its on state is set by its owner from the model, never by clicking.
class ToolbarButton final : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kSide = 22;
  // Room around the face for its glow; rows lay the buttons out with their spacing less twice this.
  static constexpr int kGlowMargin = 4;

  ToolbarButton(GlyphPainter glyph, QWidget* parent = nullptr);
  bool isOn() const { return isOn_; }
  void setOn(bool on);
  void setGlyph(GlyphPainter glyph);
  QSize sizeHint() const override { return QSize(kSide + 2 * kGlowMargin, kSide + 2 * kGlowMargin); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  GlyphPainter glyph_;
  bool isOn_ = false;
};

// The divider between groups of these buttons in a row: a sunken vertical line 18 points high.
QFrame* toolbarDivider(QWidget* parent);

}  // namespace vidlark::mainwindow
