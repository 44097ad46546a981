#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "platform/sysext/ExtensionRequestDelegate.h"

namespace vidlark::sysext {

// Submits activation and deactivation requests for the camera extension. Implementations report through the
// delegate, never from inside submit*.
class SystemExtensionManager : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  virtual void submitActivation(const QString& identifier, ExtensionRequestDelegate& delegate) = 0;
  virtual void submitDeactivation(const QString& identifier, ExtensionRequestDelegate& delegate) = 0;
  // The activation the user asks for with a set-up button: it brings up the step where the user approves the camera
  // device and finishes the activation like submitActivation. When there was nothing to approve it finishes with
  // RequestResult::deviceAlreadySetUp.
  virtual void submitSetUp(const QString& identifier, ExtensionRequestDelegate& delegate) = 0;
  // What is wrong now with a set-up the user approved earlier (its device is missing), or nothing.
  virtual std::optional<QString> approvedSetUpProblem() const { return std::nullopt; }
  // Whether the extension is started at every login, or only until the user logs out.
  virtual bool startsExtensionAtLogin() const { return true; }
};

}  // namespace vidlark::sysext
