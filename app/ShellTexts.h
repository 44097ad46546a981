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

  // Menu and About panel.
  static QString applicationMenu() { return QStringLiteral("Vidlark"); }
  static QString aboutTitle() { return QStringLiteral("About Vidlark"); }
  static QString checkForUpdates() { return QStringLiteral("Check for Updates…"); }
  static QString quit() { return QStringLiteral("Quit Vidlark"); }
  static QString aboutCredits(const QString& version) {
    return QStringLiteral(
               "<div align=\"center\"><p><b>Vidlark</b><br>%1</p>"
               "<p><b>A private virtual camera for Vidlark.</b></p>"
               "<p>Float an overlay image over your webcam feed, add a live lower-third bar with weather or custom "
               "text, and send it all to Zoom (or anything else) as its own camera called “Vidlark.”</p>"
               "<p>Built backstage for The Harbor Lights Hour.</p></div>")
        .arg(version.toHtmlEscaped());
  }
};

}  // namespace vidlark
