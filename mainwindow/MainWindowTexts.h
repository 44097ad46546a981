#pragma once

#include <QString>

namespace vidlark::mainwindow {

// The main window's user-visible texts, in one place.
struct MainWindowTexts {
  static QString windowTitle() { return QStringLiteral("Vidlark"); }
  static QString startCameraFeed() { return QStringLiteral("Start Camera Feed"); }
  static QString stopCameraFeed() { return QStringLiteral("Stop Camera Feed"); }
  static QString running() { return QStringLiteral("Running"); }
  static QString stopped() { return QStringLiteral("Stopped"); }
  static QString approvalTitle() { return QStringLiteral("Vidlark needs one-time approval"); }
  static QString approvalDetail() {
    return QStringLiteral(
        "Open the camera device set-up and allow the Vidlark camera extension, then it'll show up in Zoom.");
  }
  static QString setUpCameraDevice() { return QStringLiteral("Set Up Camera Device"); }
  static QString cameraDeviceNotSetUp(const QString& reason) {
    return QStringLiteral("The Vidlark camera is not set up: ") + reason;
  }
  static QString tryAgain() { return QStringLiteral("Try Again"); }
  static QString cameraEffectTitle(const QString& effectName) { return QStringLiteral("Camera Effect: ") + effectName; }
  static QString noneSelected() { return QStringLiteral("None Selected"); }
  static QString floatingImage() { return QStringLiteral("Floating Image"); }
  static QString lowerThirdBar() { return QStringLiteral("Lower Third Bar"); }
  // The corner buttons over the preview.
  static QString topLeft() { return QStringLiteral("Top Left"); }
  static QString topRight() { return QStringLiteral("Top Right"); }
  static QString bottomLeft() { return QStringLiteral("Bottom Left"); }
  static QString bottomRight() { return QStringLiteral("Bottom Right"); }
};

}  // namespace vidlark::mainwindow
