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

  // Menus.
  static QString applicationMenu() { return QStringLiteral("Vidlark"); }
  static QString aboutTitle() { return QStringLiteral("About Vidlark"); }
  static QString checkForUpdates() { return QStringLiteral("Check for Updates…"); }
  static QString makeDonation() { return QStringLiteral("Make a Donation…"); }
  static QString makeDonationToolTip() { return QStringLiteral("Support Vidlark's development with a donation."); }
  static QString settings() { return QStringLiteral("Settings…"); }
  static QString quit() { return QStringLiteral("Quit Vidlark"); }
  static QString helpMenu() { return QStringLiteral("Help"); }
  static QString vidlarkHelp() { return QStringLiteral("Vidlark Help"); }

  // Window titles of the scenes.
  static QString mainWindowTitle() { return QStringLiteral("Vidlark"); }
  static QString settingsWindowTitle() { return QStringLiteral("Settings"); }
  static QString lowerThirdDesignTitle() { return QStringLiteral("Lower Third Design"); }
  static QString helpWindowTitle() { return QStringLiteral("Vidlark Help"); }

  // The standard About panel.
  static QString applicationName() { return QStringLiteral("Vidlark"); }
  static QString aboutVersion(const QString& version) { return QStringLiteral("Version ") + version; }
  static QString creditsTagline() { return QStringLiteral("A private virtual camera for Vidlark."); }
  static QString creditsDescription() {
    return QStringLiteral(
        "Float an overlay image over your webcam feed, add a live lower-third bar with weather or custom text, and "
        "send it all to Zoom (or anything else) as its own camera called “Vidlark.”");
  }
  static QString creditsBuiltFor() { return QStringLiteral("Built backstage for The Harbor Lights Hour."); }

  // The hidden About panel.
  static QString withThanksTo() { return QStringLiteral("With thanks to "); }
  struct Thanks {
    QString name;
    QString paragraph;
  };
  static Thanks thanksEarlierCamera() {
    return {QStringLiteral("Tinbox Cam"),
            QStringLiteral("The free virtual camera that showed a webcam could carry more than a face, and that this "
                           "one grew up beside.")};
  }
  static Thanks thanksIdea() {
    return {QStringLiteral("Marisol Quayle"),
            QStringLiteral("Whose idea it was to put the show's own graphics into every call, and who asked for it "
                           "until it existed.")};
  }
  static Thanks thanksTester() {
    return {QStringLiteral("Devon Ashgrove"),
            QStringLiteral("Who tested the first version with video, night after night, and reported every dropped "
                           "frame.")};
  }
  static QString secretFooter() { return QStringLiteral("You found the secret about panel. 🎬"); }
};

}  // namespace vidlark
