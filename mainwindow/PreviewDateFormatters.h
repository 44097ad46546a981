#pragma once

#include <QString>

#include "effects/DateFormatter.h"

namespace vidlark::mainwindow {

// The security-cam readout's formatters: made once per process on first use (thread-safe), with the user's
// locale and time zone, through the same makeDateFormatter as the renderer's.
const DateFormatter& previewDateFormatter();  // "MM/dd/yyyy"
const DateFormatter& previewTimeFormatter();  // "HH:mm:ss"

// The moment t (seconds since 2001-01-01 UTC) as `formatter` writes it, shown verbatim.
QString formattedClockText(const DateFormatter& formatter, double t);

}  // namespace vidlark::mainwindow
