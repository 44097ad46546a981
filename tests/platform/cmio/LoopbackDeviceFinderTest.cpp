/*
 * Checks how LoopbackDeviceFinder picks a device node. It reads the name file of each entry under
 * the sysfs root's class/video4linux folder, keeps entries whose label equals the given one, and
 * returns the matching path under the given device root. The tests build a fake sysfs tree in a
 * temporary folder, so no real device is involved.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/cmio/LoopbackDeviceFinder.h"
#include "tests/support/TempDir.h"

namespace vidlark::cmio {
namespace {

namespace fs = std::filesystem;

class LoopbackDeviceFinderTest : public test::TempDirTest {
 protected:
  // One entry of /sys/class/video4linux with its name file, as the driver writes it (with a newline).
  void addNode(const std::string& node, const std::string& label) {
    const fs::path folder = tempPath() / "sys" / "class" / "video4linux" / node;
    fs::create_directories(folder);
    // The label is written with a trailing newline, so a match on "Vidlark" shows that the finder
    // drops the newline before comparing.
    std::ofstream(folder / "name") << label << "\n";
  }
  std::optional<fs::path> find() const { return LoopbackDeviceFinder(tempPath() / "sys", "/dev", "Vidlark").find(); }
};

TEST_F(LoopbackDeviceFinderTest, FindsOnlyTheNodeWhoseLabelIsExactlyOurs) {
  EXPECT_FALSE(find().has_value());  // no video4linux folder at all
  addNode("video0", "Integrated Camera: Integrated C");
  addNode("video1", "Vidlark Pro");
  addNode("video2", "vidlark");
  // These are near misses: a longer label, a different letter case and a leading space all fail,
  // so only the trailing newline is trimmed.
  addNode("video3", " Vidlark");
  EXPECT_FALSE(find().has_value());
  addNode("video12", "Vidlark");
  EXPECT_EQ(find(), fs::path("/dev/video12"));
}

TEST_F(LoopbackDeviceFinderTest, WithSeveralMatchesTheLowestNumberWinsAndOtherEntriesAreIgnored) {
  addNode("video10", "Vidlark");
  addNode("video9", "Vidlark");
  addNode("vbi0", "Vidlark");
  addNode("video2x", "Vidlark");
  fs::create_directories(tempPath() / "sys" / "class" / "video4linux" / "video1");  // no name file
  // video9 beats video10, so node numbers are compared as numbers; compared as strings, video10
  // would sort first. vbi0, video2x and video1 (which has no name file) are all skipped.
  EXPECT_EQ(find(), fs::path("/dev/video9"));
}

}  // namespace
}  // namespace vidlark::cmio
