/*
 * Static functions that return the descriptions of failed camera-extension requests. Each one
 * either returns a fixed sentence or fills a template with a detail or path from the caller. None
 * of them keeps state, so they can be called in any order and from any thread. The functions that
 * take a detail switch to a shorter sentence when the detail is empty, so the text never ends in a
 * dangling colon.
 */
#pragma once

#include <QString>

namespace vidlark::sysext {

// Descriptions of failed requests, shown after "Request failed: ".
struct SystemExtensionTexts {
  static QString deviceDidNotAppear() {
    return QStringLiteral("The Vidlark camera device did not appear after its set-up.");
  }
  static QString moduleMissing() {
    return QStringLiteral("The v4l2loopback kernel module is not installed (package v4l2loopback-dkms).");
  }
  static QString pkexecMissing() {
    return QStringLiteral(
        "pkexec is not installed, so the camera device cannot be set up (install the package pkexec).");
  }
  static QString noAuthenticationAgent() {
    return QStringLiteral(
        "No polkit authentication agent is running to ask for your approval; start your desktop's polkit agent "
        "(for example from the package lxpolkit) and try again.");
  }
  static QString polkitNotRunning() { return QStringLiteral("The polkit service is not running (package polkitd)."); }
  // The path replaces %1 through QString::arg, so it appears exactly as passed, with no quoting.
  static QString helperMissing(const QString& path) {
    return QStringLiteral("The camera device helper is not installed at %1 (install Vidlark with cmake --install).")
        .arg(path);
  }
  static QString approvalDismissed() { return QStringLiteral("The camera device set-up was not approved."); }
  static QString notAuthorized() { return QStringLiteral("You are not allowed to set up the camera device."); }
  // An empty detail picks the sentence with no colon. For example, "" gives "The camera device
  // could not be set up." and "exit code 1" gives "The camera device could not be set up: exit
  // code 1".
  static QString deviceSetupFailed(const QString& detail) {
    return detail.isEmpty() ? QStringLiteral("The camera device could not be set up.")
                            : QStringLiteral("The camera device could not be set up: %1").arg(detail);
  }
  // Takes no argument: the sentence itself tells the user how to give each program a device, using
  // the module's devices and card_label options.
  static QString loadedByAnotherProgram() {
    return QStringLiteral(
        "The v4l2loopback module is already loaded by another program, and none of its devices is labelled Vidlark. "
        "Vidlark does not reload the module, as that would take the other program's camera away. The set-up is "
        "saved: when the computer restarts, the module loads with a Vidlark device. For both programs to have a "
        "device, give the module options that make one for each, for example devices=2 "
        "card_label=\"Other,Vidlark\" in /etc/modprobe.d/vidlark.conf, then restart.");
  }
  static QString approvedDeviceMissing() {
    return QStringLiteral(
        "The camera device was set up, but it is missing now: the v4l2loopback module did not load when the "
        "computer started.");
  }
  // Unlike the other texts, this one starts in lower case with "its", so it reads as the rest of a
  // sentence that names whose path is meant.
  static QString unsafeExecutablePath() {
    return QStringLiteral(
        "its path holds a quote, a backslash or a control character, which a service unit cannot hold; move "
        "Vidlark to a folder whose path has none.");
  }
  static QString removalNeedsPkexec() {
    return QStringLiteral(
        "pkexec is not installed, so the saved camera device set-up cannot be removed (install the package pkexec).");
  }
  static QString removalNotApproved() {
    return QStringLiteral("The camera device set-up was kept: its removal was not approved.");
  }
  // Follows the same empty-detail rule as deviceSetupFailed, with its own sentence for each case.
  static QString removalFailed(const QString& detail) {
    return detail.isEmpty() ? QStringLiteral("The saved camera device set-up could not be removed.")
                            : QStringLiteral("The saved camera device set-up could not be removed: %1").arg(detail);
  }
  static QString replacementCancelled() { return QStringLiteral("The installed camera extension was kept."); }
  static QString cannotWriteUnit(const QString& detail) {
    return QStringLiteral("The camera extension could not be installed: %1").arg(detail);
  }
  // Follows the same empty-detail rule: an empty detail drops the colon and everything after it.
  static QString serviceFailed(const QString& detail) {
    return detail.isEmpty() ? QStringLiteral("The camera extension service could not be changed.")
                            : QStringLiteral("The camera extension service could not be changed: %1").arg(detail);
  }
  static QString notInstalled() { return QStringLiteral("The camera extension is not installed."); }
};

}  // namespace vidlark::sysext
