#pragma once

#include <QString>

namespace vidlark {

// The application shell's user-visible texts, in one place.
struct ShellTexts {
  // Extension activation status.
  static QString extensionIdle() { return QStringLiteral("Idle"); }
  static QString activationRequested() { return QStringLiteral("Activation requested…"); }
  static QString deactivationRequested() { return QStringLiteral("Deactivation requested…"); }
  static QString awaitingApproval() { return QStringLiteral("Awaiting approval to set up the Vidlark camera device"); }
  static QString requestCompleted() { return QStringLiteral("Request completed"); }
  static QString requestAfterReboot() { return QStringLiteral("Request will complete after reboot"); }
  static QString requestFinishedWithResult(int result) {
    return QStringLiteral("Request finished with result ") + QString::number(result);
  }
  static QString requestFailed(const QString& description) { return QStringLiteral("Request failed: ") + description; }
};

}  // namespace vidlark
