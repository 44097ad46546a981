/*
 * Holds every user-visible string of the application shell as static functions, grouped by the
 * menu, window or panel that shows them. Most return a fixed literal. A few build their text from
 * arguments, such as result codes, item counts or an install prefix. Two small structs pair the
 * strings that are shown together: a thanks name with its paragraph, and an onboarding step title
 * with its text. There is no state, so every call returns a fresh QString.
 */
#pragma once

#include <QString>

namespace vidlark {

// The application shell's user-visible texts, in one place.
struct ShellTexts {
  // Extension activation status.
  static QString extensionIdle() { return QStringLiteral("Idle"); }
  // The single ellipsis character marks a request that is still in progress.
  static QString activationRequested() { return QStringLiteral("Activation requested…"); }
  static QString deactivationRequested() { return QStringLiteral("Deactivation requested…"); }
  static QString awaitingApproval() { return QStringLiteral("Awaiting approval to set up the Vidlark camera device"); }
  static QString requestCompleted() { return QStringLiteral("Request completed"); }
  static QString requestAfterReboot() { return QStringLiteral("Request will complete after reboot"); }
  static QString cameraDeviceAlreadySetUp() { return QStringLiteral("The Vidlark camera device is already set up"); }
  // The adjacent literals are joined by the compiler into one string.
  static QString approvalPromptAlreadyOpen() {
    return QStringLiteral(
        "The password prompt for the camera device is already open, perhaps behind another window: type your "
        "password there");
  }
  // A result of 3 gives "Request finished with result 3"; negative codes keep their sign.
  static QString requestFinishedWithResult(int result) {
    return QStringLiteral("Request finished with result ") + QString::number(result);
  }
  // The description is appended unchanged, so an empty one leaves "Request failed: " with a
  // trailing space.
  static QString requestFailed(const QString& description) { return QStringLiteral("Request failed: ") + description; }

  // Menus.
  static QString applicationMenu() { return QStringLiteral("Vidlark"); }
  static QString aboutTitle() { return QStringLiteral("About Vidlark"); }
  // The trailing ellipsis marks menu items that lead to a further window or prompt.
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
  // A version of "2.1" gives "Version 2.1".
  static QString aboutVersion(const QString& version) { return QStringLiteral("Version ") + version; }
  static QString creditsTagline() { return QStringLiteral("A private virtual camera for Vidlark."); }
  static QString creditsDescription() {
    // The literal holds curly quotation marks, which QStringLiteral stores as UTF-16.
    return QStringLiteral(
        "Float an overlay image over your webcam feed, add a live lower-third bar with weather or custom text, and "
        "send it all to Zoom (or anything else) as its own camera called “Vidlark.”");
  }
  static QString creditsBuiltFor() { return QStringLiteral("Built backstage for The Harbor Lights Hour."); }

  // The hidden About panel.
  static QString withThanksTo() { return QStringLiteral("With thanks to "); }
  // The About view shows name in a bold headline size after the lead-in, and paragraph below it as
  // a faded caption.
  struct Thanks {
    QString name;
    QString paragraph;
  };
  // The About view lists the three thanks in the order earlier camera, idea, tester, with a
  // divider between each.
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
  // The literal ends in an emoji, which takes a surrogate pair in the UTF-16 string.
  static QString secretFooter() { return QStringLiteral("You found the secret about panel. 🎬"); }

  // The Settings window.
  static QString generalTab() { return QStringLiteral("General"); }
  static QString advancedTab() { return QStringLiteral("Advanced"); }
  static QString videoDevicesTab() { return QStringLiteral("Video Devices"); }
  static QString appearanceSection() { return QStringLiteral("Appearance"); }
  // Labels for the two appearance choices in the General tab's Appearance section.
  static QString light() { return QStringLiteral("Light"); }
  static QString dark() { return QStringLiteral("Dark"); }
  static QString videoStorageSection() { return QStringLiteral("Video Storage"); }
  static QString videosOnDisk() { return QStringLiteral("Videos on disk"); }
  static QString noVideoStorage() { return QStringLiteral("None"); }
  // The button's text names the platform file manager generically, whatever manager opens the
  // folder.
  static QString showStorageFolder() { return QStringLiteral("Show Storage Folder in File Manager"); }
  static QString videoStorageCaption() {
    return QStringLiteral(
        "Videos you add are copied into Vidlark's storage so the library keeps working even if you move or delete "
        "the originals. Remove a video from the sidebar (right-click → Delete Video) to free its space.");
  }
  static QString dangerZone() { return QStringLiteral("Danger Zone"); }
  static QString resetAllData() { return QStringLiteral("Reset All Vidlark Data…"); }
  // The caption warns before the reset button; the confirmation message below repeats the warning
  // with actual counts.
  static QString resetCaption() {
    return QStringLiteral(
        "Permanently deletes every image, video, and folder in your Vidlark library — a full data reset. This "
        "cannot be undone.");
  }
  static QString resetConfirmationTitle() { return QStringLiteral("Reset all Vidlark data?"); }
  // With 12 items and 3 folders this reads "This permanently deletes all 12 images/videos and 3
  // folders …". Each count is cast to long long so it matches %lld.
  static QString resetConfirmationMessage(qint64 items, qint64 folders) {
    return QStringLiteral("This permanently deletes all ") + QString::asprintf("%lld", static_cast<long long>(items)) +
           QStringLiteral(" images/videos and ") + QString::asprintf("%lld", static_cast<long long>(folders)) +
           QStringLiteral(" folders from your Vidlark library, including the files on disk. This cannot be undone.");
  }
  // The two buttons of the reset confirmation, with the destructive choice named plainly.
  static QString deleteEverything() { return QStringLiteral("Delete Everything"); }
  static QString cancel() { return QStringLiteral("Cancel"); }

  static QString cameraExtensionSection() { return QStringLiteral("Camera Extension"); }
  static QString activate() { return QStringLiteral("Activate"); }
  // The em dashes in this and other texts are single characters in the literal.
  static QString activateHelp() {
    return QStringLiteral(
        "Sets up the camera device and the camera extension again. Normally happens automatically on first launch "
        "— use this if the camera stopped showing up and a fresh set-up might fix it.");
  }
  static QString deactivate() { return QStringLiteral("Deactivate"); }
  static QString deactivateHelp() {
    // This help text tells the user a password will be asked for, so the prompt does not come as a
    // surprise.
    return QStringLiteral(
        "Stops and removes the camera extension's service, and the camera device set-up saved for the next start "
        "of the computer (this asks for an administrator password). Useful before Activate as a full reset if the "
        "extension got into a stuck state.");
  }
  // This label is quoted word for word in the first onboarding step, so the two must change
  // together.
  static QString openCameraDeviceSetUp() { return QStringLiteral("Set Up Camera Device…"); }
  static QString openCameraDeviceSetUpHelp() {
    return QStringLiteral(
        "Brings back the camera-device set-up prompt — useful if you cancelled it on first launch and Vidlark isn't "
        "showing up as a camera.");
  }
  static QString openCameraDeviceSetUpCaption() {
    return QStringLiteral(
        "Asks for an administrator password, then sets up the camera device labelled Vidlark, now and at every start "
        "of the computer.");
  }
  // Shown when the application runs from a location other users can write to.
  static QString extensionUntilLogOut() {
    return QStringLiteral(
        "Vidlark runs from a folder that other users can write to, so its camera extension is started only until "
        "you log out, never at login. Install Vidlark, or press Activate again after logging in.");
  }
  static QString runtimeSection() { return QStringLiteral("Runtime"); }
  static QString bundlePath() { return QStringLiteral("Bundle path"); }
  // A prefix of "/opt" gives "In /opt".
  static QString inInstallPrefix(const QString& prefix) { return QStringLiteral("In ") + prefix; }
  static QString yes() { return QStringLiteral("Yes"); }
  static QString no() { return QStringLiteral("No"); }
  // Only an exact "/usr" gets the package wording. Any other prefix, including "/usr/" with a
  // slash, gets the other form: "/opt/vidlark" gives "Install Vidlark into /opt/vidlark (cmake
  // --install), then relaunch."
  static QString installCaption(const QString& prefix) {
    if (prefix == QLatin1String("/usr")) {
      return QStringLiteral("Install the Vidlark package (it installs into /usr), then relaunch.");
    }
    return QStringLiteral("Install Vidlark into ") + prefix + QStringLiteral(" (cmake --install), then relaunch.");
  }
  static QString appBundleID() { return QStringLiteral("App bundle ID"); }
  static QString unknown() { return QStringLiteral("unknown"); }
  static QString embeddedExtensionSection() { return QStringLiteral("Embedded System Extension"); }
  static QString noEmbeddedExtension() {
    // The folder path is part of the message text and is not looked up here.
    return QStringLiteral("No .systemextension found in Contents/Library/SystemExtensions");
  }
  static QString bundleID() { return QStringLiteral("Bundle ID"); }
  // machService's label reads "Service unit".
  static QString machService() { return QStringLiteral("Service unit"); }
  static QString missing() { return QStringLiteral("missing"); }

  static QString cameraSection() { return QStringLiteral("Camera"); }
  static QString source() { return QStringLiteral("Source"); }
  // The caption below quotes this label as "Automatic", so both must change together.
  static QString automaticCamera() { return QStringLiteral("Automatic"); }
  static QString cameraNotConnected() { return QStringLiteral("Camera not connected"); }
  static QString cameraCaption() {
    return QStringLiteral(
        "Choose which physical camera Vidlark captures from — useful if you have an external webcam plugged in "
        "alongside the built-in one. \"Automatic\" picks the first camera it finds.");
  }
  static QString refresh() { return QStringLiteral("Refresh"); }

  // The first-run sheet.
  static QString onboardingHeading() { return QStringLiteral("Welcome to Vidlark"); }
  static QString gotIt() { return QStringLiteral("Got It"); }
  // The sheet shows title as a bold line and text below it in the secondary colour.
  struct OnboardingStep {
    QString title;
    QString text;
  };
  // The text names "Set Up Camera Device…" and the Advanced tab, matching openCameraDeviceSetUp
  // and advancedTab above, so a rename there needs a change here.
  static OnboardingStep onboardingStep1() {
    return {QStringLiteral("Approve the camera extension"),
            QStringLiteral(
                "Vidlark will ask for an administrator password to set up its camera device. Don't just click "
                "Cancel — that closes the prompt without turning anything on. Type your password and confirm, and the "
                "Vidlark camera is set up, now and after every restart. If you cancel by mistake, press “Try Again” "
                "in the camera feed bar, or “Set Up Camera Device…” in Settings → Advanced, to bring the prompt "
                "back.")};
  }
  static OnboardingStep onboardingStep2() {
    return {QStringLiteral("Add an image"),
            QStringLiteral("Drag a photo into the well at the top of the sidebar, or use the + button. This is the "
                           "overlay that appears in the corner of your video.")};
  }
  // The camera name in curly quotes is the device label named in openCameraDeviceSetUpCaption.
  static OnboardingStep onboardingStep3() {
    return {QStringLiteral("Select Vidlark as your camera"),
            QStringLiteral("In Zoom (or any other app), open its camera/video settings and choose “Vidlark” from the "
                           "list of cameras.")};
  }
};

}  // namespace vidlark
