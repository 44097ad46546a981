#pragma once

#include <QImage>
#include <QTransform>

namespace vidlark::mainwindow {

// How a warp lays its samples onto the target.
enum class WarpBlend { replace, screen };

// For every pixel of `target`, samples `source` bilinearly (transparent outside it) at `inverse` of the target
// pixel's centre, pixel centres standing on whole numbers, and replaces the target pixel by the sample or screens
// the sample onto it (d' = s + d - s * d, as screenInPlace). Both pictures are Format_ARGB32_Premultiplied.
// Positions are kept to 1/256 pixel. Affine maps take either blend; projective maps only `replace`, and only when
// the source column depends on the target column alone (a rotation about the vertical axis). Returns false, drawing
// nothing, for any other map.
bool warpInto(QImage& target, const QImage& source, const QTransform& inverse, WarpBlend blend);

}  // namespace vidlark::mainwindow
