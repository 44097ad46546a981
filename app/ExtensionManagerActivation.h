#pragma once

#include "app/ExtensionManager.h"
#include "mainwindow/ExtensionActivation.h"

namespace vidlark {

// Hands the main window the application's extension manager.
class ExtensionManagerActivation final : public mainwindow::ExtensionActivation {
  Q_OBJECT

 public:
  explicit ExtensionManagerActivation(ExtensionManager& manager, QObject* parent = nullptr);

  bool isAwaitingApproval() const override { return manager_.isAwaitingApproval(); }
  void activate() override { manager_.activate(); }
  void openSystemSettings() override { manager_.openSystemSettings(); }
  QString statusText() const override { return manager_.statusText(); }
  std::optional<QString> failureReason() const override { return manager_.failureReason(); }

 private:
  ExtensionManager& manager_;
};

}  // namespace vidlark
