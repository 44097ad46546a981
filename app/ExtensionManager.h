#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "platform/sysext/ExtensionRequestDelegate.h"
#include "platform/sysext/SystemExtensionManager.h"

namespace vidlark {

// The one object that activates and deactivates the camera extension, and publishes a one-line status and whether
// the system waits for the user's approval.
class ExtensionManager : public QObject, public sysext::ExtensionRequestDelegate {
  Q_OBJECT
  Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
  Q_PROPERTY(bool isAwaitingApproval READ isAwaitingApproval NOTIFY isAwaitingApprovalChanged)

 public:
  static constexpr const char* kExtensionIdentifier = "com.wexton.Vidlark.CameraExtension";

  // The backend does the platform work (the Linux one in the program, a fake in tests). A set-up the user approved
  // earlier whose device is missing now is the failure reason from the start.
  explicit ExtensionManager(std::unique_ptr<sysext::SystemExtensionManager> backend, QObject* parent = nullptr);
  ~ExtensionManager() override;

  const QString& statusText() const { return statusText_; }
  bool isAwaitingApproval() const { return isAwaitingApproval_; }
  // Why the last request failed (the platform's description), until the next request is submitted; nothing while
  // no request has failed.
  const std::optional<QString>& failureReason() const { return failureReason_; }
  // Whether the extension starts at every login or only until the user logs out (it runs from a place that others
  // can write to).
  bool startsExtensionAtLogin() const { return backend_->startsExtensionAtLogin(); }

  void activate();
  void deactivate(const QString& identifier);
  // The camera-device set-up step: a set-up request that, once approved, completes the whole activation. While the
  // approval prompt is up already, says so and shows the set-up settings instead of asking twice.
  void openSystemSettings();
  // Shows the place in Settings where the set-up lives.
  void setShowSetUpSettings(std::function<void()> show) { showSetUpSettings_ = std::move(show); }

  // The backend's reports.
  sysext::ReplacementAction actionForReplacingExtension(const sysext::ExtensionProperties& existing,
                                                        const sysext::ExtensionProperties& replacement) override;
  void requestNeedsUserApproval() override;
  void requestDidFinishWithResult(int result) override;
  void requestDidFailWithError(const QString& localizedDescription) override;

 signals:
  void statusTextChanged(const QString& statusText);
  void isAwaitingApprovalChanged(bool isAwaitingApproval);
  void failureReasonChanged();

 private:
  void setStatusText(const QString& text);
  void setAwaitingApproval(bool awaiting);
  void setFailureReason(std::optional<QString> reason);

  std::unique_ptr<sysext::SystemExtensionManager> backend_;
  QString statusText_;
  bool isAwaitingApproval_ = false;
  std::optional<QString> failureReason_;
  std::function<void()> showSetUpSettings_;
};

}  // namespace vidlark
