#pragma once

#include <QString>

namespace vidlark::sysext {

// What an installed or offered copy of the extension is, for the replacement question.
struct ExtensionProperties {
  QString identifier;
  QString executablePath;
};

// Results a finished request reports, by their raw numbers. A set-up request that found its device already there
// finishes with deviceAlreadySetUp.
enum class RequestResult : int { completed = 0, willCompleteAfterReboot = 1, deviceAlreadySetUp = 2 };

enum class ReplacementAction { cancel, replace };

// Receives the progress of one activation or deactivation request, always later than the submission and always on
// the GUI thread.
class ExtensionRequestDelegate {
 public:
  virtual ~ExtensionRequestDelegate() = default;
  virtual ReplacementAction actionForReplacingExtension(const ExtensionProperties& existing,
                                                        const ExtensionProperties& replacement) = 0;
  virtual void requestNeedsUserApproval() = 0;
  virtual void requestDidFinishWithResult(int result) = 0;
  virtual void requestDidFailWithError(const QString& localizedDescription) = 0;
};

}  // namespace vidlark::sysext
