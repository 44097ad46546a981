#pragma once

#include <QString>

namespace vidlark::mainwindow {

// The broadcast clock: "m:ss" below one hour, "h:mm:ss" from one hour on. Negative counts read as zero.
QString formatElapsed(qint64 seconds);

}  // namespace vidlark::mainwindow
