// The end-to-end test's probe, run inside the test machine by tests/e2e/guest-checks.sh:
//   e2e_probe write <ms>                         the test pattern through the frame bridge, 30 frames a second
//   e2e_probe stall <ms before> <ms held> <ms after>   the same with frame.raw locked in the middle
//   e2e_probe capture <node> <ms> <patience ms>  read the node as a streaming client
//   e2e_probe compare <file>                     a raw YUYV frame (ffmpeg's) against the pattern
//   e2e_probe picture <file>                     the pattern as one raw YUYV frame (BT.601 studio), as a webcam sends
#include <algorithm>
#include <chrono>
#include <cstdint>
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

int picture(const char* file) {
  using namespace vidlark::e2e;
  // Every pair of pixels is one colour of the pattern (see TestPattern.h), so one Y, U, V serves both.
  std::vector<std::uint8_t> yuyv(static_cast<std::size_t>(kWidth) * kHeight * 2);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; x += 2) {
      const Yuv code = toStudioYuv(patternAt(x, y));
      std::uint8_t* pair = yuyv.data() + (static_cast<std::size_t>(y) * kWidth + x) * 2;
      pair[0] = static_cast<std::uint8_t>(code.y);
      pair[1] = static_cast<std::uint8_t>(code.u);
      pair[2] = static_cast<std::uint8_t>(code.y);
      pair[3] = static_cast<std::uint8_t>(code.v);
    }
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(yuyv.data()), static_cast<std::streamsize>(yuyv.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "picture: cannot write %s\n", file);
    return 1;
  }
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
  if (command == "picture" && argc == 3) {
    return picture(argv[2]);
  }
  std::fprintf(stderr,
               "usage: e2e_probe write MS | stall MS MS MS | capture NODE MS MS | compare FILE | picture FILE\n");
  return 2;
}
