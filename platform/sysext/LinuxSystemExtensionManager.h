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
  // The root-owned helper that loads the loopback camera device; it takes no arguments.
  QString deviceHelperPath;
  QString sysfsRoot = QStringLiteral("/sys");
  // The user's systemd unit folder, e.g. ~/.config/systemd/user.
  QString unitDirectory;
  QString unitName;  // e.g. com.wexton.Vidlark.CameraExtension.service
  QString extensionExecutable;
  QString deviceLabel = QStringLiteral("Vidlark");
};

// Activation on Linux: (1) the loopback camera device labelled "Vidlark" must exist; when it does not, the user
// approves its set-up in a polkit prompt (pkexec on the fixed helper); (2) the extension runs as a systemd user
// unit, installed (replacing another copy) and started. Deactivation stops, disables and removes the unit.
// Requests run one after another; every report comes later, on the GUI thread.
class LinuxSystemExtensionManager final : public SystemExtensionManager {
  Q_OBJECT

 public:
  explicit LinuxSystemExtensionManager(LinuxExtensionConfiguration configuration, QObject* parent = nullptr);
  ~LinuxSystemExtensionManager() override;

  void submitActivation(const QString& identifier, ExtensionRequestDelegate& delegate) override;
  void submitDeactivation(const QString& identifier, ExtensionRequestDelegate& delegate) override;
  void openApprovalPrompt() override;

  // True when a video device with exactly the configured label exists.
  bool deviceExists() const;
  // The unit file for the configured executable.
  QString unitFileContents() const;

 private:
  struct Request;
  void enqueue(std::unique_ptr<Request> request);
  void runNext();
  void activate(Request& request);
  void installAndStart(Request& request);
  void deactivate(Request& request);
  void finish(Request& request, int result);
  void fail(Request& request, const QString& description);
  void runProcess(const QString& program, const QStringList& arguments,
                  std::function<void(int exitCode, const QString& errorText)> done);
  // Why no approval prompt can be shown (pkexec or the helper is missing), or nothing.
  std::optional<QString> setUpObstacle() const;

  LinuxExtensionConfiguration configuration_;
  std::deque<std::unique_ptr<Request>> queue_;
  bool busy_ = false;
  bool promptOpen_ = false;
};

}  // namespace vidlark::sysext
