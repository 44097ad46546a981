/*
 * Runs set-up, activation and deactivation requests one at a time on the manager's thread, driving
 * the pkexec helpers and systemctl as asynchronous child processes. enqueue appends a request and,
 * when idle, schedules runNext, which dispatches the front request to activate or deactivate.
 * Every path through those ends in finish or fail, which report to the delegate, pop the front and
 * start the next; the front request therefore stays alive while its callbacks capture it by
 * reference. Activation makes sure the device exists, asking for approval through pkexec when it
 * does not, and then installAndStart writes the unit, reloads systemd and starts or enables it.
 * Deactivation disables and removes the unit, then removes any saved set-up through the remover
 * helper.
 */
#include "platform/sysext/LinuxSystemExtensionManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

#include <unistd.h>

#include "platform/sysext/ExecutableTrust.h"
#include "platform/sysext/ServiceUnit.h"
#include "platform/sysext/SystemExtensionTexts.h"

namespace vidlark::sysext {

namespace {

// Exit codes of the device helper besides 0.
constexpr int kHelperModuleMissing = 2;
// The set-up was saved but the device only appears after a reboot.
constexpr int kHelperNeedsReboot = 3;
// The helper found the device in use; the unit is still installed before the failure is reported.
constexpr int kHelperLoadedByAnotherProgram = 4;
// pkexec's own: the prompt was dismissed, or the user is not allowed.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

}  // namespace

// One queued request; `delegate` does not own the caller's delegate, which is called after
// submission and so must outlive the request.
struct LinuxSystemExtensionManager::Request {
  enum class Kind { activation, setUp, deactivation } kind;
  QString identifier;
  ExtensionRequestDelegate* delegate;
};

LinuxSystemExtensionManager::LinuxSystemExtensionManager(LinuxExtensionConfiguration configuration, QObject* parent)
    : SystemExtensionManager(parent), configuration_(std::move(configuration)) {}

LinuxSystemExtensionManager::~LinuxSystemExtensionManager() {
  // A helper still running must not report into a half-destroyed manager.
  for (QProcess* process : findChildren<QProcess*>()) {
    // Disconnecting first keeps the finished handlers from running during kill; each helper gets
    // at most one second to exit. Requests still queued are dropped without any report.
    process->disconnect(this);
    process->kill();
    process->waitForFinished(1000);
  }
}

void LinuxSystemExtensionManager::submitActivation(const QString& identifier, ExtensionRequestDelegate& delegate) {
  enqueue(std::make_unique<Request>(Request{Request::Kind::activation, identifier, &delegate}));
}

void LinuxSystemExtensionManager::submitSetUp(const QString& identifier, ExtensionRequestDelegate& delegate) {
  enqueue(std::make_unique<Request>(Request{Request::Kind::setUp, identifier, &delegate}));
}

void LinuxSystemExtensionManager::submitDeactivation(const QString& identifier, ExtensionRequestDelegate& delegate) {
  enqueue(std::make_unique<Request>(Request{Request::Kind::deactivation, identifier, &delegate}));
}

std::optional<QString> LinuxSystemExtensionManager::approvedSetUpProblem() const {
  // A problem only when the set-up was saved under etcRoot yet no device carries the label, e.g. a
  // saved file with the module not loaded on this boot.
  if (isSetUpSaved() && !deviceExists()) {
    return SystemExtensionTexts::approvedDeviceMissing();
  }
  return std::nullopt;
}

bool LinuxSystemExtensionManager::startsExtensionAtLogin() const {
  // Checked with this process's real uid; it decides between enabling the unit and starting it for
  // this session only.
  return ExecutableTrust::isReplaceableOnlyByRootOrUser(configuration_.extensionExecutable, ::getuid());
}

std::optional<QString> LinuxSystemExtensionManager::promptObstacle(const QString& helper,
                                                                   const QString& pkexecMissing) const {
  // pkexec is checked first, so its absence is the reported obstacle even when the helper is
  // missing too.
  if (!QFileInfo(configuration_.pkexecPath).isExecutable()) {
    return pkexecMissing;
  }
  if (!QFileInfo(helper).isFile()) {
    return SystemExtensionTexts::helperMissing(helper);
  }
  return std::nullopt;
}

QString LinuxSystemExtensionManager::refusal(const QString& errorText) {
  // pkexec uses one code for every way of not getting the authorization; its message tells them apart.
  if (errorText.contains(QLatin1String("No authentication agent"))) {
    return SystemExtensionTexts::noAuthenticationAgent();
  }
  if (errorText.contains(QLatin1String("Error getting authority"))) {
    return SystemExtensionTexts::polkitNotRunning();
  }
  // Any other message, an empty one included, counts as a plain refusal.
  return SystemExtensionTexts::notAuthorized();
}

bool LinuxSystemExtensionManager::deviceExists() const {
  const QDir devices(configuration_.sysfsRoot + QStringLiteral("/class/video4linux"));
  for (const QString& entry : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
    QFile name(devices.filePath(entry) + QStringLiteral("/name"));
    // Reads at most 256 bytes of each device's name file and compares it trimmed, so "Vidlark\n"
    // matches and "Vidlark 2" does not; an unreadable name file is skipped.
    if (name.open(QIODevice::ReadOnly) && QString::fromUtf8(name.read(256)).trimmed() == configuration_.deviceLabel) {
      return true;
    }
  }
  return false;
}

bool LinuxSystemExtensionManager::isSetUpSaved() const {
  // Either saved file counts, so a removal that left one of them behind still reports the set-up
  // as saved.
  return QFile::exists(configuration_.etcRoot + QStringLiteral("/modules-load.d/vidlark.conf")) ||
         QFile::exists(configuration_.etcRoot + QStringLiteral("/modprobe.d/vidlark.conf"));
}

void LinuxSystemExtensionManager::enqueue(std::unique_ptr<Request> request) {
  queue_.push_back(std::move(request));
  // busy_ stays true from the first submission until runNext finds the queue empty. Submissions
  // made while a request runs are only appended, and the running chain reaches them through finish
  // or fail.
  if (!busy_) {
    busy_ = true;
    // Never report from inside the submission.
    QTimer::singleShot(0, this, &LinuxSystemExtensionManager::runNext);
  }
}

void LinuxSystemExtensionManager::runNext() {
  if (queue_.empty()) {
    busy_ = false;
    return;
  }
  // The request stays at the front while it runs; only finish and fail pop it.
  Request& request = *queue_.front();
  if (request.kind == Request::Kind::deactivation) {
    deactivate(request);
  } else {
    activate(request);
  }
}

void LinuxSystemExtensionManager::finish(Request& request, RequestResult result) {
  request.delegate->requestDidFinishWithResult(static_cast<int>(result));
  queue_.pop_front();
  // The next request starts right after the delegate returns, on the same call stack.
  runNext();
}

void LinuxSystemExtensionManager::fail(Request& request, const QString& description) {
  request.delegate->requestDidFailWithError(description);
  queue_.pop_front();
  runNext();
}

void LinuxSystemExtensionManager::runProcess(const QString& program, const QStringList& arguments,
                                             std::function<void(int, const QString&)> done) {
  // Parented to the manager so the destructor can find it; each handler that ends the process
  // schedules its deletion.
  auto* process = new QProcess(this);
  process->setProgram(program);
  process->setArguments(arguments);
  process->setProcessChannelMode(QProcess::SeparateChannels);
  // A crash maps to -1, which callers treat as an unknown failure. The text is standard error
  // followed by standard output.
  connect(process, &QProcess::finished, this, [process, done](int exitCode, QProcess::ExitStatus status) {
    process->deleteLater();
    // Some tools report their failures on standard output.
    const QString errorText =
        QString::fromUtf8(process->readAllStandardError() + process->readAllStandardOutput()).trimmed();
    done(status == QProcess::NormalExit ? exitCode : -1, errorText);
  });
  connect(process, &QProcess::errorOccurred, this, [process, done](QProcess::ProcessError error) {
    // QProcess emits no finished after FailedToStart, while other errors such as a crash are
    // followed by finished, so `done` runs once per process.
    if (error == QProcess::FailedToStart) {
      process->deleteLater();
      done(-1, process->errorString());
    }
  });
  process->start();
}

void LinuxSystemExtensionManager::activate(Request& request) {
  if (deviceExists()) {
    // No prompt is needed when the device already exists: a set-up request reports
    // deviceAlreadySetUp and an activation reports completed, both after the unit is installed and
    // started.
    const RequestResult result =
        request.kind == Request::Kind::setUp ? RequestResult::deviceAlreadySetUp : RequestResult::completed;
    installAndStart(request, [this, result](Request& done) { finish(done, result); });
    return;
  }
  // Nothing to prompt with: say what is missing rather than failing inside the prompt.
  if (const std::optional<QString> obstacle =
          promptObstacle(configuration_.deviceHelperPath, SystemExtensionTexts::pkexecMissing())) {
    fail(request, *obstacle);
    return;
  }
  // Told before pkexec starts, so the delegate can show that a prompt is pending.
  request.delegate->requestNeedsUserApproval();
  runProcess(configuration_.pkexecPath, {configuration_.deviceHelperPath},
             [this, &request](int exitCode, const QString& errorText) {
               switch (exitCode) {
                 case 0:
                   // A helper exit of 0 still needs the device to be visible; otherwise the
                   // request fails with deviceDidNotAppear.
                   if (deviceExists()) {
                     installAndStart(request, [this](Request& done) { finish(done, RequestResult::completed); });
                   } else {
                     fail(request, SystemExtensionTexts::deviceDidNotAppear());
                   }
                   return;
                 case kHelperNeedsReboot:
                   // The set-up is saved: after the reboot the device is there and the extension starts with it.
                   installAndStart(request,
                                   [this](Request& done) { finish(done, RequestResult::willCompleteAfterReboot); });
                   return;
                 case kHelperLoadedByAnotherProgram:
                   installAndStart(
                       request, [this](Request& done) { fail(done, SystemExtensionTexts::loadedByAnotherProgram()); });
                   return;
                 case kHelperModuleMissing:
                   fail(request, SystemExtensionTexts::moduleMissing());
                   return;
                 case kPkexecDismissed:
                   fail(request, SystemExtensionTexts::approvalDismissed());
                   return;
                 case kPkexecNotAuthorized:
                   fail(request, refusal(errorText));
                   return;
                 // Also covers -1, pkexec crashing or failing to start, with whatever error text
                 // was collected.
                 default:
                   fail(request, SystemExtensionTexts::deviceSetupFailed(errorText));
                   return;
               }
             });
}

void LinuxSystemExtensionManager::installAndStart(Request& request, Then then) {
  // A path the unit file cannot hold is refused before any file is touched.
  const std::optional<QString> wanted = ServiceUnit::contents(configuration_.extensionExecutable);
  if (!wanted) {
    fail(request, SystemExtensionTexts::cannotWriteUnit(SystemExtensionTexts::unsafeExecutablePath()));
    return;
  }
  const QString unitPath = QDir(configuration_.unitDirectory).filePath(configuration_.unitName);
  QFile existing(unitPath);
  if (existing.exists()) {
    QString installed;
    if (existing.open(QIODevice::ReadOnly)) {
      installed = QString::fromUtf8(existing.readAll());
    }
    // An unreadable unit leaves `installed` empty, so it counts as different and the delegate is
    // asked. An identical unit is rewritten without a question.
    if (installed != *wanted) {
      const ExtensionProperties old{request.identifier, installed};
      const ExtensionProperties replacement{request.identifier, configuration_.extensionExecutable};
      if (request.delegate->actionForReplacingExtension(old, replacement) != ReplacementAction::replace) {
        fail(request, SystemExtensionTexts::replacementCancelled());
        return;
      }
    }
  }
  QDir().mkpath(configuration_.unitDirectory);
  QSaveFile file(unitPath);
  // QSaveFile writes a temporary file and renames it only at commit, so a failed write leaves the
  // old unit in place.
  if (!file.open(QIODevice::WriteOnly) || file.write(wanted->toUtf8()) < 0 || !file.commit()) {
    fail(request, SystemExtensionTexts::cannotWriteUnit(file.errorString()));
    return;
  }
  // From a place others can write to, the program there at the next login may not be ours: start it for this
  // session only, and take back an enabling an earlier copy made.
  const bool atLogin = startsExtensionAtLogin();
  // `start` is copied into the later callbacks. "enable --now" both enables the unit for login and
  // starts it now.
  auto start = [this, &request, then, atLogin] {
    const QStringList arguments = atLogin ? QStringList{"--user", "enable", "--now", configuration_.unitName}
                                          : QStringList{"--user", "start", configuration_.unitName};
    runProcess(configuration_.systemctlPath, arguments, [this, &request, then](int code, const QString& text) {
      if (code != 0) {
        fail(request, SystemExtensionTexts::serviceFailed(text));
      } else {
        then(request);
      }
    });
  };
  // The reload runs first so systemd reads the new unit file before it is disabled, started or
  // enabled.
  runProcess(configuration_.systemctlPath, {"--user", "daemon-reload"},
             [this, &request, start, atLogin](int exitCode, const QString& errorText) {
               if (exitCode != 0) {
                 fail(request, SystemExtensionTexts::serviceFailed(errorText));
                 return;
               }
               if (atLogin) {
                 start();
                 return;
               }
               // Without login trust, an enabling left by an earlier copy is removed before the
               // session-only start. A nonzero exit here fails the request.
               runProcess(configuration_.systemctlPath, {"--user", "disable", configuration_.unitName},
                          [this, &request, start](int code, const QString& text) {
                            if (code != 0) {
                              fail(request, SystemExtensionTexts::serviceFailed(text));
                            } else {
                              start();
                            }
                          });
             });
}

void LinuxSystemExtensionManager::deactivate(Request& request) {
  const QString unitPath = QDir(configuration_.unitDirectory).filePath(configuration_.unitName);
  if (!QFile::exists(unitPath)) {
    if (isSetUpSaved()) {
      removeSavedSetUp(request);
    } else {
      // Reported from the event loop rather than from within runNext.
      QTimer::singleShot(0, this, [this, &request] { fail(request, SystemExtensionTexts::notInstalled()); });
    }
    return;
  }
  // A single call stops and disables the unit; on failure the unit file is kept.
  runProcess(configuration_.systemctlPath, {"--user", "disable", "--now", configuration_.unitName},
             [this, &request, unitPath](int exitCode, const QString& errorText) {
               if (exitCode != 0) {
                 fail(request, SystemExtensionTexts::serviceFailed(errorText));
                 return;
               }
               // The file is removed before the reload so systemd forgets the unit. The reload's
               // exit code and text are ignored.
               QFile::remove(unitPath);
               runProcess(configuration_.systemctlPath, {"--user", "daemon-reload"},
                          [this, &request](int, const QString&) {
                            // A saved device set-up is removed after the unit, through the second
                            // helper.
                            if (isSetUpSaved()) {
                              removeSavedSetUp(request);
                            } else {
                              finish(request, RequestResult::completed);
                            }
                          });
             });
}

void LinuxSystemExtensionManager::removeSavedSetUp(Request& request) {
  if (const std::optional<QString> obstacle =
          promptObstacle(configuration_.deviceRemoverPath, SystemExtensionTexts::removalNeedsPkexec())) {
    fail(request, *obstacle);
    return;
  }
  // The remover runs with no arguments, like the set-up helper.
  runProcess(configuration_.pkexecPath, {configuration_.deviceRemoverPath},
             [this, &request](int exitCode, const QString& errorText) {
               switch (exitCode) {
                 case 0:
                   finish(request, RequestResult::completed);
                   return;
                 case kPkexecDismissed:
                   fail(request, SystemExtensionTexts::removalNotApproved());
                   return;
                 case kPkexecNotAuthorized:
                   fail(request, SystemExtensionTexts::removalFailed(refusal(errorText)));
                   return;
                 // Any other code, including -1, fails with the collected text, since the remover
                 // has no codes of its own here.
                 default:
                   fail(request, SystemExtensionTexts::removalFailed(errorText));
                   return;
               }
             });
}

}  // namespace vidlark::sysext
