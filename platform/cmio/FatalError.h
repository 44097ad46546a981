#pragma once

#include <string_view>

#include "platform/log/Logger.h"

namespace vidlark::cmio {

// Ends the extension: the message goes to the logger (at fault level) and to standard error, then the process
// aborts. Only for set-up that cannot go on.
[[noreturn]] void fatalError(std::string_view message, const log::Logger* logger = nullptr);

}  // namespace vidlark::cmio
