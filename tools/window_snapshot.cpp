// Writes PNG pictures of the application's windows as a user first sees them: the onboarding sheet over the main
// window, each Settings tab in both appearances, and a few Help pages. Run it with HOME and the XDG folders
// pointed at a scratch folder, so that it starts like a first launch and touches nothing of yours.
//
//   window_snapshot <output-folder> [help-topic-id...]

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

#include "app/HelpWindow.h"
#include "app/SettingsView.h"
#include "app/VidlarkApp.h"
#include "mainwindow/ContentView.h"
#include "platform/settings/SettingsStore.h"
#include "settings/SharedSettingsKey.h"

namespace {

// The pictures need no camera device: activation requests go nowhere and wait for approval.
class NoDeviceBackend final : public vidlark::sysext::SystemExtensionManager {
 public:
  void submitActivation(const QString&, vidlark::sysext::ExtensionRequestDelegate& delegate) override {
    QTimer::singleShot(0, this, [&delegate] { delegate.requestNeedsUserApproval(); });
  }
  void submitDeactivation(const QString&, vidlark::sysext::ExtensionRequestDelegate&) override {}
  void submitSetUp(const QString&, vidlark::sysext::ExtensionRequestDelegate&) override {}
};

void settle(int milliseconds = 300) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

bool save(QWidget& widget, const QString& path) {
  settle();
  const bool saved = widget.grab().save(path);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_snapshot <output-folder> [help-topic-id...]\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  QStringList topics;
  for (int index = 2; index < argc; ++index) {
    topics << QString::fromLocal8Bit(argv[index]);
  }
  if (topics.isEmpty()) {
    topics = {QStringLiteral("first-time-setup"), QStringLiteral("effects")};
  }

  vidlark::VidlarkApp app(std::make_unique<NoDeviceBackend>());
  bool ok = true;
  app.showMainWindow();
  settle(800);
  if (QDialog* sheet = app.mainWindow()->onboardingSheet()) {
    ok &= save(*sheet, folder + QStringLiteral("/onboarding-sheet.png"));
    // The whole screen, so that the sheet's own window shows over the main window.
    settle();
    const QString screen = folder + QStringLiteral("/onboarding-over-main-window.png");
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(screen);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(screen));
    ok &= saved;
    sheet->accept();
  }

  const std::shared_ptr<vidlark::settings::SettingsStore> standard = vidlark::settings::SettingsStore::standard();
  for (const bool dark : {false, true}) {
    standard->setBool(vidlark::StandardDefaultsKey::appearanceIsDark, dark);
    auto* settings = static_cast<vidlark::SettingsView*>(app.openWindow(vidlark::VidlarkApp::kSettingsWindow));
    const char* names[] = {"general", "advanced", "video-devices"};
    for (int tab = 0; tab < settings->tabs().count(); ++tab) {
      settings->tabs().setCurrentIndex(tab);
      settle(tab == 2 ? 1500 : 300);  // the camera list arrives from the background
      ok &= save(*settings,
                 folder + QStringLiteral("/settings-%1%2.png")
                              .arg(QString::fromLatin1(names[tab]), dark ? QStringLiteral("-dark") : QString()));
    }
    settings->close();
  }
  standard->setBool(vidlark::StandardDefaultsKey::appearanceIsDark, false);

  auto* help = static_cast<vidlark::HelpWindow*>(app.openWindow(vidlark::VidlarkApp::kHelpWindow));
  for (const QString& topic : topics) {
    help->setSelectedTopicID(topic);
    ok &= save(*help, folder + QStringLiteral("/help-%1.png").arg(topic));
  }
  help->setQuery(QStringLiteral("folder"));
  ok &= save(*help, folder + QStringLiteral("/help-search-folder.png"));
  return ok ? 0 : 1;
}
