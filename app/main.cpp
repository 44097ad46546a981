/*
 * Starts the Qt application, gives it its style, names and icon, then claims the single running
 * instance inside the shared container folder before building VidlarkApp. A second launch ends
 * with status 0 once the claim fails; a missing container ends the process with status 1 before
 * any window exists.
 */
#include <QApplication>

#include <cstdio>

#include "app/ApplicationIcon.h"
#include "app/SingleInstance.h"
#include "app/VidlarkApp.h"
#include "mainwindow/ApplicationStyle.h"
#include "platform/sysext/SystemExtensionManager.h"
#include "settings/SharedSettings.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setStyle(new vidlark::mainwindow::ApplicationStyle);
  QApplication::setApplicationName(QStringLiteral("Vidlark"));
  QApplication::setOrganizationDomain(QStringLiteral("wexton.com"));
  QApplication::setDesktopFileName(QStringLiteral("com.wexton.Vidlark"));
  QApplication::setWindowIcon(vidlark::applicationIcon());

  const std::optional<std::filesystem::path> container = vidlark::SharedSettings::containerURL();
  if (!container) {
    std::fputs("Vidlark: the shared container folder cannot be made\n", stderr);
    return 1;
  }
  // A null result means the claim is held elsewhere, which is a normal outcome rather than an
  // error, hence the zero exit status.
  std::unique_ptr<vidlark::SingleInstance> instance = vidlark::SingleInstance::acquire(*container);
  if (!instance) {
    std::fputs("Vidlark is already running; its window was brought forward\n", stderr);
    return 0;
  }

  vidlark::VidlarkApp app;
  // Each activation request from a later launch goes to the same slot that opens the window the
  // first time.
  QObject::connect(instance.get(), &vidlark::SingleInstance::activationRequested, &app,
                   &vidlark::VidlarkApp::showMainWindow);
  app.showMainWindow();
  return QApplication::exec();
}
