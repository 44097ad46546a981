#pragma once

#include <QImage>

#include <array>

namespace vidlark::mainwindow {

// The preview's colour operations as one affine map on unpremultiplied sRGB channels in [0, 1]:
// out = M * in + offset. Each operation composes onto the operations before it, so a whole chain (saturation,
// contrast, brightness, multiply, invert, hue rotation) becomes one matrix and the picture is visited once.
// Intermediate values are not clamped; the result is clamped when it is applied.
class PreviewColorMatrix {
 public:
  PreviewColorMatrix();

  // 1 leaves colours alone, 0 gives grey (Rec. 709 luminance weights), above 1 intensifies.
  PreviewColorMatrix& saturation(double s);
  // Scales the distance from mid grey 0.5.
  PreviewColorMatrix& contrast(double c);
  // Adds b to every channel.
  PreviewColorMatrix& brightness(double b);
  // Multiplies each channel by the colour's channel (sRGB components).
  PreviewColorMatrix& multiply(double r, double g, double b);
  PreviewColorMatrix& invert();
  // Rotates the hue by `degrees`, keeping luminance.
  PreviewColorMatrix& hueRotation(double degrees);

  // The channel triple (r, g, b) mapped by the chain, unclamped.
  std::array<double, 3> map(const std::array<double, 3>& rgb) const;

  bool isIdentity() const;

  // `image` (any format; premultiplied ARGB32 is used as it stands) with the chain applied to every pixel in one
  // pass, then alpha multiplied by `opacity`. Colours are unpremultiplied for the chain and premultiplied again, so
  // a transparent pixel stays transparent and a half-covered one keeps its coverage.
  QImage apply(const QImage& image, double opacity = 1) const;
  // The same drawn into `target`, which is reused when it has the picture's size and nobody else holds it (a new
  // picture otherwise), so that a display-rate drawing need not fault in a fresh frame at every tick.
  void applyInto(QImage& target, const QImage& image, double opacity = 1) const;

 private:
  // Applies the affine map `m` (rows r, g, b; columns r, g, b, offset) after the current chain.
  PreviewColorMatrix& then(const std::array<std::array<double, 4>, 3>& m);

  std::array<std::array<double, 4>, 3> m_;
};

}  // namespace vidlark::mainwindow
