#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

#include "platform/log/Logger.h"
#include "platform/update/UpdateChecker.h"
#include "platform/update/UpdateInstaller.h"
#include "platform/update/UpdateScheduler.h"

namespace vidlark::update {

class UpdateDialog;

// The application's updater: started at launch, it checks on its own schedule, and "Check for Updates…" runs a
// check with its own window. Automatic checks stay silent unless a newer build is offered.
class UpdateController : public QObject {
  Q_OBJECT

 public:
  UpdateController(UpdateConfiguration configuration, UpdatePreferences& preferences, QString downloadsFolder,
                   UpdateScheduler::Now now = {}, UpdateInstaller::Opener opener = {}, QObject* parent = nullptr);
  ~UpdateController() override;

  void startUpdater();
  void checkForUpdates();

  // For tests: the window of the current or last check (none before the first shown).
  UpdateDialog* dialog() const { return dialog_; }
  bool isChecking() const { return checking_; }

 signals:
  void checkFinished(const vidlark::update::UpdateCheckResult& result);

 private:
  void runCheck(bool userInitiated);
  UpdateDialog* ensureDialog();
  void install();

  UpdateChecker* checker_;
  UpdateInstaller* installer_;
  UpdateScheduler* scheduler_;
  QPointer<UpdateDialog> dialog_;
  std::optional<UpdateFeed> offered_;
  bool checking_ = false;
  bool userWaiting_ = false;
  int token_ = 0;
  log::Logger logger_{"com.wexton.Vidlark", "update"};
};

}  // namespace vidlark::update
