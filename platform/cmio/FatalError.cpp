/*
 * Writes the message to the optional logger and to standard error, then aborts.
 */
#include "platform/cmio/FatalError.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vidlark::cmio {

void fatalError(std::string_view message, const log::Logger* logger) {
  if (logger != nullptr) {
    logger->fault(message);
  }
  const std::string line = "Fatal error: " + std::string(message) + "\n";
  std::fputs(line.c_str(), stderr);
  // abort() does not flush stdio buffers, so the line is flushed here first.
  std::fflush(stderr);
  std::abort();
}

}  // namespace vidlark::cmio
