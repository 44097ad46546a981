#pragma once

#include <chrono>
#include <functional>

namespace vidlark::test {

// Runs the Qt event loop until the condition holds or the timeout passes; returns the condition's last value.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

}  // namespace vidlark::test
