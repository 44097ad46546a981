#pragma once

#include <chrono>
#include <filesystem>

namespace vidlark::e2e {

// A capture client as call programs are: mmap buffers, STREAMON, DQBUF/QBUF. Prints "capture-format ..." once,
// then for every frame "frame <n> <driver sequence> <wall clock> <monotonic clock> <sent> <grey|pattern|picture|other>"
// (times in seconds; "sent" is the driver's monotonic stamp of the write, or the dequeue time without one), and at the
// end "capture-end frames=<n>" or "capture-error <what>: <reason>". A wait of more than `patience` for one frame is an
// error, as is any failed call: a client that is still open must never see one. SIGINT ends it early, as its time
// running out does.
class NodeCapture {
 public:
  static bool run(const std::filesystem::path& node, std::chrono::milliseconds duration,
                  std::chrono::milliseconds patience);
};

}  // namespace vidlark::e2e
