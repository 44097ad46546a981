#pragma once

#include <filesystem>
#include <optional>

#include "app/CameraDeviceNoteMonitor.h"
#include "app/ExtensionManager.h"
#include "mainwindow/ExtensionActivation.h"

namespace vidlark {

// Hands the main window the application's extension manager, and what the running extension notes about the
// camera device in the app-group container.
class ExtensionManagerActivation final : public mainwindow::ExtensionActivation {
  Q_OBJECT

 public:
  ExtensionManagerActivation(ExtensionManager& manager, std::optional<std::filesystem::path> container,
                             QObject* parent = nullptr);

  bool isAwaitingApproval() const override { return manager_.isAwaitingApproval(); }
  void activate() override { manager_.activate(); }
  void openSystemSettings() override { manager_.openSystemSettings(); }
  QString statusText() const override { return manager_.statusText(); }
  std::optional<QString> failureReason() const override { return manager_.failureReason(); }
  std::optional<QString> cameraDeviceProblem() const override { return notes_.note(); }

 private:
  ExtensionManager& manager_;
  CameraDeviceNoteMonitor notes_;
};

}  // namespace vidlark
