#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPainter>
#include <QRectF>

#include <array>

#include "effects/VideoEffect.h"
#include "settings/OverlayPlacement.h"

namespace vidlark::mainwindow {

struct LivePreviewInputs;

// The effects whose look is dark enough that the corner glyphs are drawn light over it.
inline constexpr std::array<VideoEffect, 6> lightGlyphEffects = {VideoEffect::oldTV,    VideoEffect::securityCam,
                                                                 VideoEffect::nightOps, VideoEffect::cyberOps,
                                                                 VideoEffect::xray,     VideoEffect::noir};

// A tiny outline of the picture with a dot in the corner it stands for.
struct PlacementGlyph {
  OverlayPlacement placement = OverlayPlacement::bottomRight;
  bool isSelected = false;
  bool forceLightColors = false;

  // The colours of one style.
  struct Look {
    QColor outline;
    double lineWidth = 1.25;
    QColor fill;
    QColor marker;
  };
  // Selected, else light, else the default look; `accent` and `secondary` are the window's colours.
  Look look(const QColor& accent, const QColor& secondary) const;
  // Draws the glyph into a 34 x 22 rectangle at `frame`'s top-left.
  void paint(QPainter& painter, const QRectF& frame, const QColor& accent, const QColor& secondary) const;
  // The 7 x 7 marker's rectangle, 3 in from both edges of the glyph's corner.
  QRectF markerRect(const QRectF& frame) const;
};

// Whether corner p has a button: never while a video is selected; otherwise, in this order, the floating image is
// switched on, p is not its corner, it is not blown up, and p is not the top-left while an effect whose readout
// sits there is chosen (whatever the effect preview switch says). A loaded image is not needed.
bool cornerPlacementButtonShown(OverlayPlacement p, const LivePreviewInputs& inputs);

// The glyphs are drawn light while the effect preview shows one of the dark effects.
bool placementGlyphsLight(const LivePreviewInputs& inputs);

// "Top Left", "Top Right", "Bottom Left", "Bottom Right".
QString placementToolTip(OverlayPlacement p);

// The corner button: a plain button whose face (and hit area) is the glyph.
class CornerPlacementButton final : public QAbstractButton {
  Q_OBJECT

 public:
  CornerPlacementButton(OverlayPlacement placement, QWidget* parent = nullptr);

  OverlayPlacement placement() const { return glyph_.placement; }
  bool lightColors() const { return glyph_.forceLightColors; }
  void setLightColors(bool light);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PlacementGlyph glyph_;
};

}  // namespace vidlark::mainwindow
