#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vidlark::cmio {

// A program that uses the camera. The signing identity is known only when the host can tell who the reader is.
struct Client {
  std::uint64_t clientID = 0;
  std::optional<std::string> signingID;
};

}  // namespace vidlark::cmio
