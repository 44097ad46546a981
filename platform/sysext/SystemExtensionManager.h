#pragma once

#include <QObject>
#include <QString>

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
  // Brings up the step where the user approves the camera device. Fire and forget: nothing is reported.
  virtual void openApprovalPrompt() = 0;
};

}  // namespace vidlark::sysext
