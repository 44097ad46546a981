/*
 * Collects the main window's user-visible strings as static functions that each build a QString
 * from a literal, so widgets ask for a text by what it means rather than spelling it out. Two of
 * them take an argument and append it after a fixed prefix. The rest take nothing. Many come in
 * opposite pairs, such as start and stop camera feed, running and stopped, hide and show the
 * effect preview, border off and on, and fancy mode off and on.
 */
#pragma once

#include <QString>

namespace vidlark::mainwindow {

// The main window's user-visible texts, in one place.
struct MainWindowTexts {
  static QString windowTitle() { return QStringLiteral("Vidlark"); }
  // The start and stop texts name the same control in its two states, so they share one wording
  // apart from the verb.
  static QString startCameraFeed() { return QStringLiteral("Start Camera Feed"); }
  static QString stopCameraFeed() { return QStringLiteral("Stop Camera Feed"); }
  static QString running() { return QStringLiteral("Running"); }
  static QString stopped() { return QStringLiteral("Stopped"); }
  static QString approvalTitle() { return QStringLiteral("Vidlark needs one-time approval"); }
  // The two adjacent literals below are joined by the compiler into one before QStringLiteral sees
  // them, so the long text still makes a single literal.
  static QString approvalDetail() {
    return QStringLiteral(
        "Type your administrator password in the prompt to set up the Vidlark camera device, then it'll show up in "
        "Zoom.");
  }
  static QString setUpCameraDevice() { return QStringLiteral("Set Up Camera Device"); }
  // The reason is appended exactly as given, straight after the colon and space, with nothing
  // trimmed or added; an empty reason leaves the text ending in that space.
  static QString cameraDeviceNotSetUp(const QString& reason) {
    return QStringLiteral("The Vidlark camera is not set up: ") + reason;
  }
  static QString tryAgain() { return QStringLiteral("Try Again"); }
  // Appends the name unchanged, so passing floatingImage() gives "Camera Effect: Floating Image"
  // and passing noneSelected() gives "Camera Effect: None Selected".
  static QString cameraEffectTitle(const QString& effectName) { return QStringLiteral("Camera Effect: ") + effectName; }
  static QString noneSelected() { return QStringLiteral("None Selected"); }
  static QString floatingImage() { return QStringLiteral("Floating Image"); }
  static QString lowerThirdBar() { return QStringLiteral("Lower Third Bar"); }
  // The corner buttons over the preview.
  static QString topLeft() { return QStringLiteral("Top Left"); }
  static QString topRight() { return QStringLiteral("Top Right"); }
  static QString bottomLeft() { return QStringLiteral("Bottom Left"); }
  static QString bottomRight() { return QStringLiteral("Bottom Right"); }
  // The effect picker.
  static QString effect() { return QStringLiteral("Effect"); }
  static QString hideEffectPreview() {
    return QStringLiteral(
        "Hide Camera Effect Preview \u2014 the effect still applies to the real camera feed, this only stops the "
        "preview animation to save CPU");
  }
  // The show text is shorter than its hide partner, which also explains that hiding the preview
  // does not switch the effect off.
  static QString showEffectPreview() {
    return QStringLiteral("Show Camera Effect Preview \u2014 animates the effect in the preview above");
  }
  // The floating-image controls.
  static QString size() { return QStringLiteral("Size"); }
  static QString floatingImageVideoNotice() {
    return QStringLiteral(
        "Not available while a video is playing \u2014 a floating image can't sit over full-frame video. This comes "
        "back automatically when you switch to the live camera.");
  }
  // blowUp and restoreSize are the two directions of one size action, the second undoing the
  // first.
  static QString blowUp() { return QStringLiteral("Blow up to the largest size that still fits"); }
  static QString restoreSize() { return QStringLiteral("Return to previous size"); }
  static QString quickBorderColor() { return QStringLiteral("Quick Border Color"); }
  static QString turnOffBorder() { return QStringLiteral("Turn Off Border"); }
  static QString turnOnBorder() { return QStringLiteral("Turn On Border"); }
  // Like the effect preview texts, this spells out that hiding keeps the chosen image and its
  // placement.
  static QString hideFloatingImage() {
    return QStringLiteral(
        "Hide Floating Image \u2014 sends a clean camera feed with no overlay at all. The selected image and its "
        "placement stay put for when you turn this back on");
  }
  static QString showFloatingImage() { return QStringLiteral("Show Floating Image"); }
  static QString turnOffFancyMode() { return QStringLiteral("Turn Off Fancy Mode"); }
  static QString turnOnFancyMode() {
    return QStringLiteral(
        "Turn On Fancy Mode \u2014 soft reflection, subtle tilt, highlight edge, and a glow behind the floating image");
  }
  // The video panel.
  static QString cameraInCornerToolTip() { return QStringLiteral("Show my camera in a corner while the video plays"); }
  static QString switchToLiveCameraFeed() { return QStringLiteral("Switch to Live Camera Feed"); }
  static QString returnToLiveCamera() { return QStringLiteral("Return to the live camera"); }
  static QString showMyCameraInTheCorner() { return QStringLiteral("Show my camera in the corner"); }
  static QString showMyCameraToolTip() {
    return QStringLiteral(
        "Superimposes your live camera in a corner of the playing video, so viewers can watch you react to it. Kept "
        "plain \u2014 no video effects are applied to your camera square.");
  }
  static QString corner() { return QStringLiteral("Corner"); }
  static QString rewindToBeginning() { return QStringLiteral("Rewind to the beginning"); }
  // pause, playVideo and stopAndReturn label the playback controls; stopping also goes back to the
  // start, which pausing does not.
  static QString pause() { return QStringLiteral("Pause"); }
  static QString playVideo() { return QStringLiteral("Play the video out through the Vidlark camera"); }
  static QString stopAndReturn() { return QStringLiteral("Stop and return to the beginning"); }
  static QString playingVideoOut() { return QStringLiteral("Playing Video Out Through Vidlark"); }
  static QString seekToolTip() { return QStringLiteral("Drag to jump to a spot in the video."); }
  // Stresses that this volume is separate from the system volume, unlike seekToolTip above, which
  // only describes dragging.
  static QString volumeToolTip() {
    return QStringLiteral("How loud this video plays \u2014 independent of your computer's system volume.");
  }
};

}  // namespace vidlark::mainwindow
