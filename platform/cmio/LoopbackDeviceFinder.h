#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vidlark::cmio {

// Finds the video node of the loopback device whose card label is exactly the given one, by reading
// <sysfs>/class/video4linux/video*/name. The node is <devices>/videoN; with several matches the lowest N wins.
class LoopbackDeviceFinder {
 public:
  LoopbackDeviceFinder(std::filesystem::path sysfsRoot, std::filesystem::path deviceRoot, std::string cardLabel);

  std::optional<std::filesystem::path> find() const;

 private:
  std::filesystem::path sysfsRoot_;
  std::filesystem::path deviceRoot_;
  std::string cardLabel_;
};

}  // namespace vidlark::cmio
