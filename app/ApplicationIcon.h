#pragma once

#include <QIcon>

namespace vidlark {

// The application's icon, drawn from its own SVG at every size asked for.
QIcon applicationIcon();

}  // namespace vidlark
