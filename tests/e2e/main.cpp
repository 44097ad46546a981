// The end-to-end test's probe, run inside the test machine by tests/e2e/guest-checks.sh:
//   e2e_probe write <ms>                         the test pattern through the frame bridge, 30 frames a second
//   e2e_probe stall <ms before> <ms held> <ms after>   the same with frame.raw locked in the middle
//   e2e_probe capture <node> <ms> <patience ms>  read the node as a streaming client
//   e2e_probe compare <file>                     a raw YUYV frame (ffmpeg's) against the pattern
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/NodeCapture.h"
#include "tests/e2e/PatternWriter.h"
#include "tests/e2e/TestPattern.h"

namespace {

std::chrono::milliseconds millis(const char* text) {
  return std::chrono::milliseconds(std::strtol(text, nullptr, 10));
}

int compare(const char* file) {
  using namespace vidlark::e2e;
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t frameBytes = static_cast<std::size_t>(kWidth) * kHeight * 2;
  if (bytes.empty() || bytes.size() % frameBytes != 0) {
    std::printf("compare-error %s holds %zu bytes, not whole %zu-byte frames\n", file, bytes.size(), frameBytes);
    return 1;
  }
  int worst = 0;
  for (std::size_t offset = 0; offset < bytes.size(); offset += frameBytes) {
    const Deviation deviation =
        compareWithPattern(reinterpret_cast<const std::uint8_t*>(bytes.data() + offset), kWidth * 2);
    std::printf("compare-frame %zu deviation y=%d u=%d v=%d\n", offset / frameBytes, deviation.y, deviation.u,
                deviation.v);
    worst = std::max(worst, deviation.largest());
  }
  std::printf("compare-worst %d\n", worst);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "write" && argc == 3) {
    return vidlark::e2e::PatternWriter::write(millis(argv[2])) ? 0 : 1;
  }
  if (command == "stall" && argc == 5) {
    return vidlark::e2e::PatternWriter::stall(millis(argv[2]), millis(argv[3]), millis(argv[4])) ? 0 : 1;
  }
  if (command == "capture" && argc == 5) {
    return vidlark::e2e::NodeCapture::run(argv[2], millis(argv[3]), millis(argv[4])) ? 0 : 1;
  }
  if (command == "compare" && argc == 3) {
    return compare(argv[2]);
  }
  std::fprintf(stderr, "usage: e2e_probe write MS | stall MS MS MS | capture NODE MS MS | compare FILE\n");
  return 2;
}
