#pragma once

#include <filesystem>
#include <functional>

namespace vidlark::media {

enum class CameraAuthorizationStatus { notDetermined, restricted, denied, authorized };

// Whether this program may use the cameras, and the way to ask the user when that is not decided yet.
class CameraAuthorization {
 public:
  virtual ~CameraAuthorization() = default;
  virtual CameraAuthorizationStatus status() = 0;
  // Asks the user; `answered` is called once, on any thread, when they have (the answer is read from status()).
  virtual void requestAccess(std::function<void()> answered) = 0;
};

// Linux has no camera prompt: access is the permission to open the V4L2 device nodes. Denied when video nodes
// exist and this user may open none of them; authorized otherwise (with no node at all, discovery says so).
class DeviceNodeCameraAuthorization final : public CameraAuthorization {
 public:
  explicit DeviceNodeCameraAuthorization(std::filesystem::path deviceDirectory = "/dev")
      : deviceDirectory_(std::move(deviceDirectory)) {}

  CameraAuthorizationStatus status() override;
  void requestAccess(std::function<void()> answered) override { answered(); }

 private:
  std::filesystem::path deviceDirectory_;
};

}  // namespace vidlark::media
