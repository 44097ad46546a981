/*
 * Turns user actions into backend requests, and the backend's delegate callbacks into a published
 * status line, an awaiting-approval flag and a failure reason. Each submission clears the failure
 * reason, hands the request to the backend with this object as its delegate, and then sets the
 * requested status. Callbacks overwrite the status, and a finish or a failure ends the wait for
 * approval. Each setter emits its signal only when its value actually changes.
 */
#include "app/ExtensionManager.h"

#include "app/ShellTexts.h"

namespace vidlark {

// failureReason_ is read from backend_, which is declared before it in the header and so is
// already set here.
ExtensionManager::ExtensionManager(std::unique_ptr<sysext::SystemExtensionManager> backend, QObject* parent)
    : QObject(parent),
      backend_(std::move(backend)),
      statusText_(ShellTexts::extensionIdle()),
      failureReason_(backend_->approvedSetUpProblem()) {}

ExtensionManager::~ExtensionManager() = default;

void ExtensionManager::activate() {
  setFailureReason(std::nullopt);
  // The requested status is set after submitting, so it replaces any status the backend reported
  // during the call.
  backend_->submitActivation(QString::fromLatin1(kExtensionIdentifier), *this);
  setStatusText(ShellTexts::activationRequested());
}

void ExtensionManager::deactivate(const QString& identifier) {
  setFailureReason(std::nullopt);
  backend_->submitDeactivation(identifier, *this);
  setStatusText(ShellTexts::deactivationRequested());
}

void ExtensionManager::openSystemSettings() {
  if (isAwaitingApproval_) {
    // A second prompt would only queue behind the first, whose window may be hidden: point at it instead.
    setStatusText(ShellTexts::approvalPromptAlreadyOpen());
    // The show callback is optional; without one, only the status changes.
    if (showSetUpSettings_) {
      showSetUpSettings_();
    }
    return;
  }
  setFailureReason(std::nullopt);
  backend_->submitSetUp(QString::fromLatin1(kExtensionIdentifier), *this);
  // A set-up request reports the same requested status as an activation.
  setStatusText(ShellTexts::activationRequested());
}

sysext::ReplacementAction ExtensionManager::actionForReplacingExtension(const sysext::ExtensionProperties&,
                                                                        const sysext::ExtensionProperties&) {
  // The copy inside the running application always wins, whatever the versions.
  return sysext::ReplacementAction::replace;
}

void ExtensionManager::requestNeedsUserApproval() {
  setStatusText(ShellTexts::awaitingApproval());
  setAwaitingApproval(true);
}

void ExtensionManager::requestDidFinishWithResult(int result) {
  switch (result) {
    // The result is compared as an int, so any other code reaches the default branch and is shown
    // with its number.
    case static_cast<int>(sysext::RequestResult::completed):
      setStatusText(ShellTexts::requestCompleted());
      break;
    case static_cast<int>(sysext::RequestResult::willCompleteAfterReboot):
      setStatusText(ShellTexts::requestAfterReboot());
      break;
    case static_cast<int>(sysext::RequestResult::deviceAlreadySetUp):
      setStatusText(ShellTexts::cameraDeviceAlreadySetUp());
      break;
    default:
      setStatusText(ShellTexts::requestFinishedWithResult(result));
      break;
  }
  // Any finish, whatever its result, ends the wait for approval.
  setAwaitingApproval(false);
}

void ExtensionManager::requestDidFailWithError(const QString& localizedDescription) {
  setStatusText(ShellTexts::requestFailed(localizedDescription));
  // The reason stays until the next activate, deactivate or set-up request clears it.
  setFailureReason(localizedDescription);
  setAwaitingApproval(false);
}

void ExtensionManager::setFailureReason(std::optional<QString> reason) {
  if (reason != failureReason_) {
    failureReason_ = std::move(reason);
    emit failureReasonChanged();
  }
}

void ExtensionManager::setStatusText(const QString& text) {
  if (text != statusText_) {
    statusText_ = text;
    emit statusTextChanged(statusText_);
  }
}

void ExtensionManager::setAwaitingApproval(bool awaiting) {
  if (awaiting != isAwaitingApproval_) {
    isAwaitingApproval_ = awaiting;
    emit isAwaitingApprovalChanged(isAwaitingApproval_);
  }
}

}  // namespace vidlark
