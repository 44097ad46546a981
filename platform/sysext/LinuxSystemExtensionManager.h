#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/sysext/SystemExtensionManager.h"

namespace vidlark::sysext {

// Where the Linux backend finds things. Every path is absolute and fixed by the program, never by a caller's input;
// tests point them at fakes.
struct LinuxExtensionConfiguration {
  QString pkexecPath = QStringLiteral("/usr/bin/pkexec");
  QString systemctlPath = QStringLiteral("/usr/bin/systemctl");
  // The root-owned helpers: one sets up the loopback camera device and saves that set-up for every boot, the other
  // removes the saved set-up. Neither takes arguments.
  QString deviceHelperPath;
  QString deviceRemoverPath;
  QString sysfsRoot = QStringLiteral("/sys");
  // Where the helper saves the set-up (modules-load.d/vidlark.conf, modprobe.d/vidlark.conf).
  QString etcRoot = QStringLiteral("/etc");
  // The user's systemd unit folder, e.g. ~/.config/systemd/user.
  QString unitDirectory;
  QString unitName;  // e.g. com.wexton.Vidlark.CameraExtension.service
  QString extensionExecutable;
  QString deviceLabel = QStringLiteral("Vidlark");
};

// Activation on Linux: (1) the loopback camera device labelled "Vidlark" must exist; when it does not, the user
// approves its set-up in a polkit prompt (pkexec on the fixed helper), which also saves it for every boot; (2) the
// extension runs as a systemd user unit, installed (replacing another copy) and started, and enabled for every
// login only when no one but root and the user can replace its program. Deactivation stops, disables and removes
// the unit and, through the second fixed helper, the saved set-up. Requests run one after another; every report
// comes later, on the GUI thread.
class LinuxSystemExtensionManager final : public SystemExtensionManager {
  Q_OBJECT

 public:
  explicit LinuxSystemExtensionManager(LinuxExtensionConfiguration configuration, QObject* parent = nullptr);
  ~LinuxSystemExtensionManager() override;

  void submitActivation(const QString& identifier, ExtensionRequestDelegate& delegate) override;
  void submitDeactivation(const QString& identifier, ExtensionRequestDelegate& delegate) override;
  void submitSetUp(const QString& identifier, ExtensionRequestDelegate& delegate) override;
  std::optional<QString> approvedSetUpProblem() const override;
  bool startsExtensionAtLogin() const override;

  // True when a video device with exactly the configured label exists.
  bool deviceExists() const;
  // True when the helper has saved the set-up for the next boot.
  bool isSetUpSaved() const;

 private:
  struct Request;
  using Then = std::function<void(Request&)>;
  void enqueue(std::unique_ptr<Request> request);
  void runNext();
  void activate(Request& request);
  void installAndStart(Request& request, Then then);
  void deactivate(Request& request);
  void removeSavedSetUp(Request& request);
  void finish(Request& request, RequestResult result);
  void fail(Request& request, const QString& description);
  void runProcess(const QString& program, const QStringList& arguments,
                  std::function<void(int exitCode, const QString& errorText)> done);
  // Why no approval prompt can be shown for `helper` (pkexec or the helper is missing), or nothing.
  std::optional<QString> promptObstacle(const QString& helper, const QString& pkexecMissing) const;
  // pkexec's own refusals (code 127), told apart by its message.
  static QString refusal(const QString& errorText);

  LinuxExtensionConfiguration configuration_;
  std::deque<std::unique_ptr<Request>> queue_;
  bool busy_ = false;
};

}  // namespace vidlark::sysext
