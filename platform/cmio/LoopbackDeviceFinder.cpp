/*
 * Finds a loopback video node by scanning the video4linux entries under a sysfs root. An entry
 * counts only if its name has the form "video" plus digits and the first line of its name file
 * equals the card label exactly. Among those the lowest number wins, and the result is that node
 * name placed under the device root. nodeNumber parses entry names and readLabel reads the label
 * line.
 */
#include "platform/cmio/LoopbackDeviceFinder.h"

#include <fstream>
#include <string_view>
#include <system_error>

namespace vidlark::cmio {

namespace {

// "video12" -> 12; anything else is not a video node.
std::optional<unsigned long> nodeNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "video";
  // The name needs one to six characters after "video". Six digits at most (999999) keeps number *
  // 10 far inside unsigned long. A bare "video" is rejected.
  if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix || name.size() > kPrefix.size() + 6) {
    return std::nullopt;
  }
  unsigned long number = 0;
  for (char c : name.substr(kPrefix.size())) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    // For "video12": 0 becomes 1, then 12.
    number = number * 10 + static_cast<unsigned long>(c - '0');
  }
  return number;
}

std::optional<std::string> readLabel(const std::filesystem::path& file) {
  std::ifstream in(file);
  // An unreadable name file gives nullopt, which never equals the label, so the entry is skipped.
  if (!in) {
    return std::nullopt;
  }
  std::string label;
  // getline drops the line's newline, so the label compares without it.
  std::getline(in, label);
  return label;
}

}  // namespace

LoopbackDeviceFinder::LoopbackDeviceFinder(std::filesystem::path sysfsRoot, std::filesystem::path deviceRoot,
                                           std::string cardLabel)
    : sysfsRoot_(std::move(sysfsRoot)), deviceRoot_(std::move(deviceRoot)), cardLabel_(std::move(cardLabel)) {}

std::optional<std::filesystem::path> LoopbackDeviceFinder::find() const {
  std::error_code error;
  // The error_code form reports a missing directory as an error instead of throwing, and find()
  // then returns nothing.
  std::filesystem::directory_iterator entries(sysfsRoot_ / "class" / "video4linux", error);
  if (error) {
    return std::nullopt;
  }
  std::optional<unsigned long> best;
  std::string bestName;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    const auto number = nodeNumber(name);
    // Only numbers below the best so far are checked, so directory order does not matter. For
    // example, with video3 seen before video1 and both matching, video1 wins. An entry's label is
    // read only if it could win.
    if (!number || (best && *number >= *best)) {
      continue;
    }
    // The label is the whole line: "Vidlark Pro" is some other device.
    if (readLabel(entry.path() / "name") == cardLabel_) {
      best = number;
      bestName = name;
    }
  }
  if (!best) {
    return std::nullopt;
  }
  // Only the entry's file name comes from sysfs; the node path is built under deviceRoot_.
  return deviceRoot_ / bestName;
}

}  // namespace vidlark::cmio
