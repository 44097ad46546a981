#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vidlark {

// A sentence the camera extension leaves for the application in the app-group container while the camera device
// is there but cannot be published (it takes no video output), with what to do about it. The extension renews the
// note on every look at the device and removes it once that is over; a note that is no longer renewed (the
// extension stopped, or was killed before it could remove it) is older than maxAge and reads as none.
class CameraDeviceNote {
 public:
  CameraDeviceNote() = delete;

  static constexpr const char* fileName = "camera_device_note.txt";
  static constexpr std::chrono::seconds maxAge{10};
  static constexpr std::size_t maxLength = 4096;

  // Replaces the note atomically (mode 0600); failures are silent, the next look writes again.
  static void write(const std::filesystem::path& container, const std::string& text);
  static void remove(const std::filesystem::path& container);
  // The note, when one was written less than maxAge before `now`; nothing when it is missing, older, empty, longer
  // than maxLength or not a regular file.
  static std::optional<std::string> read(const std::filesystem::path& container,
                                         std::chrono::system_clock::time_point now);
};

}  // namespace vidlark
