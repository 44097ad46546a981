#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

namespace vidlark::desktop {

// The application's monochrome symbols (resources/symbols/<name>.svg, drawn for this project), looked up by the
// symbol names the windows use ("trash", "folder.badge.plus", ...) and tinted when painted.

bool hasSymbol(const QString& name);

// The symbol fitted into a pixel size (aspect kept, centred) in the tint; null for an unknown name.
QImage symbolImage(const QString& name, const QSize& pixelSize, const QColor& tint);

// An icon that draws the symbol at whatever size and device-pixel ratio it is asked for: in `tint`, or for the
// disabled mode in `tint` at a third of its opacity. Null for an unknown name.
QIcon symbolIcon(const QString& name, const QColor& tint);

}  // namespace vidlark::desktop
