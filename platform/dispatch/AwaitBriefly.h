#pragma once

#include <chrono>

namespace vidlark::dispatch {

// Watches ready() for up to `limit`, pausing the core between looks; true when it held. For hand-overs between
// threads that usually take less than waking a sleeping thread does (tens of microseconds on a virtual machine):
// the caller sleeps on its condition variable only when this gives up.
template <class Ready>
bool awaitBriefly(const Ready& ready, std::chrono::microseconds limit = std::chrono::microseconds(50)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready())
        return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() >= until)
      return ready();
  }
}

}  // namespace vidlark::dispatch
