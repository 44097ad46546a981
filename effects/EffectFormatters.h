#pragma once

#include "effects/DateFormatter.h"

namespace vidlark::effects {

// The effects' date formatters, each made once per process on first use with the user's locale and time zone of
// that moment, and shared from then on.
const DateFormatter& securityCamDateFormatter();  // "MM/dd/yyyy"
const DateFormatter& securityCamTimeFormatter();  // "HH:mm:ss"
const DateFormatter& cableAccessTimeFormatter();  // "HH:mm:ss", an instance of its own

}  // namespace vidlark::effects
