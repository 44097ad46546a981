#include "platform/sysext/LinuxSystemExtensionManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

#include "platform/sysext/SystemExtensionTexts.h"

namespace vidlark::sysext {

namespace {

// Exit codes of the device helper besides 0.
constexpr int kHelperModuleMissing = 2;
constexpr int kHelperNeedsReboot = 3;
// pkexec's own: the prompt was dismissed, or the user is not allowed.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

// Quotes a path for ExecStart= so that spaces, quotes, backslashes and specifiers stay literal.
QString quoteForUnit(const QString& path) {
  QString quoted;
  for (const QChar c : path) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
    if (c == '%') {
      quoted += '%';
    }
  }
  return '"' + quoted + '"';
}

}  // namespace

struct LinuxSystemExtensionManager::Request {
  enum class Kind { activation, deactivation } kind;
  QString identifier;
  ExtensionRequestDelegate* delegate;
};

LinuxSystemExtensionManager::LinuxSystemExtensionManager(LinuxExtensionConfiguration configuration, QObject* parent)
    : SystemExtensionManager(parent), configuration_(std::move(configuration)) {}

LinuxSystemExtensionManager::~LinuxSystemExtensionManager() {
  // A helper still running must not report into a half-destroyed manager.
  for (QProcess* process : findChildren<QProcess*>()) {
    process->disconnect(this);
    process->kill();
    process->waitForFinished(1000);
  }
}

void LinuxSystemExtensionManager::submitActivation(const QString& identifier, ExtensionRequestDelegate& delegate) {
  enqueue(std::make_unique<Request>(Request{Request::Kind::activation, identifier, &delegate}));
}

void LinuxSystemExtensionManager::submitDeactivation(const QString& identifier, ExtensionRequestDelegate& delegate) {
  enqueue(std::make_unique<Request>(Request{Request::Kind::deactivation, identifier, &delegate}));
}

void LinuxSystemExtensionManager::openApprovalPrompt() {
  // One prompt at a time: while one is up (the activation's own or an earlier one) another brings nothing new.
  if (promptOpen_ || deviceExists() || setUpObstacle()) {
    return;
  }
  promptOpen_ = true;
  runProcess(configuration_.pkexecPath, {configuration_.deviceHelperPath},
             [this](int, const QString&) { promptOpen_ = false; });
}

std::optional<QString> LinuxSystemExtensionManager::setUpObstacle() const {
  if (!QFileInfo(configuration_.pkexecPath).isExecutable()) {
    return SystemExtensionTexts::pkexecMissing();
  }
  if (!QFileInfo(configuration_.deviceHelperPath).isFile()) {
    return SystemExtensionTexts::helperMissing(configuration_.deviceHelperPath);
  }
  return std::nullopt;
}

bool LinuxSystemExtensionManager::deviceExists() const {
  const QDir devices(configuration_.sysfsRoot + QStringLiteral("/class/video4linux"));
  for (const QString& entry : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
    QFile name(devices.filePath(entry) + QStringLiteral("/name"));
    if (name.open(QIODevice::ReadOnly) && QString::fromUtf8(name.read(256)).trimmed() == configuration_.deviceLabel) {
      return true;
    }
  }
  return false;
}

QString LinuxSystemExtensionManager::unitFileContents() const {
  return QStringLiteral(
             "[Unit]\n"
             "Description=Vidlark camera extension\n"
             "\n"
             "[Service]\n"
             "ExecStart=%1\n"
             "Restart=on-failure\n"
             "RestartSec=2\n"
             "\n"
             "[Install]\n"
             "WantedBy=default.target\n")
      .arg(quoteForUnit(configuration_.extensionExecutable));
}

void LinuxSystemExtensionManager::enqueue(std::unique_ptr<Request> request) {
  queue_.push_back(std::move(request));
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
  Request& request = *queue_.front();
  if (request.kind == Request::Kind::activation) {
    activate(request);
  } else {
    deactivate(request);
  }
}

void LinuxSystemExtensionManager::finish(Request& request, int result) {
  request.delegate->requestDidFinishWithResult(result);
  queue_.pop_front();
  runNext();
}

void LinuxSystemExtensionManager::fail(Request& request, const QString& description) {
  request.delegate->requestDidFailWithError(description);
  queue_.pop_front();
  runNext();
}

void LinuxSystemExtensionManager::runProcess(const QString& program, const QStringList& arguments,
                                             std::function<void(int, const QString&)> done) {
  auto* process = new QProcess(this);
  process->setProgram(program);
  process->setArguments(arguments);
  process->setProcessChannelMode(QProcess::SeparateChannels);
  connect(process, &QProcess::finished, this, [process, done](int exitCode, QProcess::ExitStatus status) {
    process->deleteLater();
    // Some tools report their failures on standard output.
    const QString errorText =
        QString::fromUtf8(process->readAllStandardError() + process->readAllStandardOutput()).trimmed();
    done(status == QProcess::NormalExit ? exitCode : -1, errorText);
  });
  connect(process, &QProcess::errorOccurred, this, [process, done](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) {
      process->deleteLater();
      done(-1, process->errorString());
    }
  });
  process->start();
}

void LinuxSystemExtensionManager::activate(Request& request) {
  if (deviceExists()) {
    installAndStart(request);
    return;
  }
  // Nothing to prompt with: say what is missing rather than failing inside the prompt.
  if (const std::optional<QString> obstacle = setUpObstacle()) {
    fail(request, *obstacle);
    return;
  }
  request.delegate->requestNeedsUserApproval();
  promptOpen_ = true;
  runProcess(configuration_.pkexecPath, {configuration_.deviceHelperPath},
             [this, &request](int exitCode, const QString& errorText) {
               promptOpen_ = false;
               switch (exitCode) {
                 case 0:
                   if (deviceExists()) {
                     installAndStart(request);
                   } else {
                     fail(request, SystemExtensionTexts::deviceDidNotAppear());
                   }
                   return;
                 case kHelperNeedsReboot:
                   finish(request, static_cast<int>(RequestResult::willCompleteAfterReboot));
                   return;
                 case kHelperModuleMissing:
                   fail(request, SystemExtensionTexts::moduleMissing());
                   return;
                 case kPkexecDismissed:
                   fail(request, SystemExtensionTexts::approvalDismissed());
                   return;
                 case kPkexecNotAuthorized:
                   // pkexec uses one code for every way of not getting the authorization; its message tells
                   // them apart.
                   if (errorText.contains(QLatin1String("No authentication agent"))) {
                     fail(request, SystemExtensionTexts::noAuthenticationAgent());
                   } else if (errorText.contains(QLatin1String("Error getting authority"))) {
                     fail(request, SystemExtensionTexts::polkitNotRunning());
                   } else {
                     fail(request, SystemExtensionTexts::notAuthorized());
                   }
                   return;
                 default:
                   fail(request, SystemExtensionTexts::deviceSetupFailed(errorText));
                   return;
               }
             });
}

void LinuxSystemExtensionManager::installAndStart(Request& request) {
  const QString unitPath = QDir(configuration_.unitDirectory).filePath(configuration_.unitName);
  const QString wanted = unitFileContents();
  QFile existing(unitPath);
  if (existing.exists()) {
    QString installed;
    if (existing.open(QIODevice::ReadOnly)) {
      installed = QString::fromUtf8(existing.readAll());
    }
    if (installed != wanted) {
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
  if (!file.open(QIODevice::WriteOnly) || file.write(wanted.toUtf8()) < 0 || !file.commit()) {
    fail(request, SystemExtensionTexts::cannotWriteUnit(file.errorString()));
    return;
  }
  runProcess(configuration_.systemctlPath, {"--user", "daemon-reload"},
             [this, &request](int exitCode, const QString& errorText) {
               if (exitCode != 0) {
                 fail(request, SystemExtensionTexts::serviceFailed(errorText));
                 return;
               }
               runProcess(configuration_.systemctlPath, {"--user", "enable", "--now", configuration_.unitName},
                          [this, &request](int code, const QString& text) {
                            if (code != 0) {
                              fail(request, SystemExtensionTexts::serviceFailed(text));
                            } else {
                              finish(request, static_cast<int>(RequestResult::completed));
                            }
                          });
             });
}

void LinuxSystemExtensionManager::deactivate(Request& request) {
  const QString unitPath = QDir(configuration_.unitDirectory).filePath(configuration_.unitName);
  if (!QFile::exists(unitPath)) {
    QTimer::singleShot(0, this, [this, &request] { fail(request, SystemExtensionTexts::notInstalled()); });
    return;
  }
  runProcess(configuration_.systemctlPath, {"--user", "disable", "--now", configuration_.unitName},
             [this, &request, unitPath](int exitCode, const QString& errorText) {
               if (exitCode != 0) {
                 fail(request, SystemExtensionTexts::serviceFailed(errorText));
                 return;
               }
               QFile::remove(unitPath);
               runProcess(configuration_.systemctlPath, {"--user", "daemon-reload"},
                          [this, &request](int, const QString&) {
                            finish(request, static_cast<int>(RequestResult::completed));
                          });
             });
}

}  // namespace vidlark::sysext
