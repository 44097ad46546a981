/*
 * Wires a checker, an installer and a scheduler together and drives the one shared dialog. The
 * counter token_ is bumped by every check, install and cancel, and each callback compares it with
 * the value it captured. A stale callback ignores itself, so only the latest request may change
 * state. userWaiting_ decides whether a result is shown in the dialog; for automatic checks, only
 * an available update opens the dialog.
 */
#include "platform/update/UpdateController.h"

#include <QDateTime>

#include "platform/update/UpdateDialog.h"

namespace vidlark::update {

UpdateController::UpdateController(UpdateConfiguration configuration, UpdatePreferences& preferences,
                                   QString downloadsFolder, UpdateScheduler::Now now, UpdateInstaller::Opener opener,
                                   QObject* parent)
    : QObject(parent) {
  if (!now) {
    // The default clock gives seconds since the epoch as a double, the same unit as the stored
    // last-check time.
    now = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
  }
  // The installer gets a copy of the configuration before the checker takes it by move; swapping
  // these two lines would hand the installer an emptied configuration.
  installer_ = new UpdateInstaller(configuration, std::move(downloadsFolder), std::move(opener), this);
  checker_ = new UpdateChecker(std::move(configuration), this);
  scheduler_ = new UpdateScheduler(
      preferences, std::move(now), [this] { runCheck(false); }, this);
}

UpdateController::~UpdateController() {
  // The dialog is created without a parent, so it is deleted here; QPointer reads null if the
  // dialog was already destroyed.
  if (dialog_) {
    delete dialog_.data();
  }
}

void UpdateController::startUpdater() {
  if (!checker_->configuration().isConfigured()) {
    logger_.info("updates are not configured for this build");
    return;
  }
  scheduler_->start();
}

void UpdateController::checkForUpdates() {
  UpdateDialog* window = ensureDialog();
  window->showChecking();
  window->show();
  window->raise();
  userWaiting_ = true;
  runCheck(true);
}

UpdateDialog* UpdateController::ensureDialog() {
  if (!dialog_) {
    dialog_ = new UpdateDialog();
    connect(dialog_, &UpdateDialog::installRequested, this, &UpdateController::install);
    connect(dialog_, &UpdateDialog::cancelRequested, this, [this] {
      userWaiting_ = false;
      ++token_;  // a check still under way is forgotten
      checking_ = false;
      installer_->cancel();
    });
  }
  return dialog_;
}

void UpdateController::runCheck(bool userInitiated) {
  // A user check always starts anew and makes any earlier check stale through the token; a
  // scheduled check is skipped while another is running.
  if (checking_ && !userInitiated) {
    return;
  }
  checking_ = true;
  const int token = ++token_;
  checker_->check([this, token](const UpdateCheckResult& result) {
    if (token != token_) {
      return;
    }
    checking_ = false;
    // A notConfigured result does not count as a check, so it is not recorded with the scheduler.
    if (result.outcome != UpdateCheckResult::Outcome::notConfigured) {
      scheduler_->recordCheck();
    }
    if (result.outcome == UpdateCheckResult::Outcome::failed) {
      logger_.error(("update check failed: " + result.reason).toStdString());
    }
    const QString current = checker_->configuration().currentVersion;
    offered_ = result.update;
    if (userWaiting_) {
      UpdateDialog* window = ensureDialog();
      switch (result.outcome) {
        case UpdateCheckResult::Outcome::notConfigured:
          window->showNotConfigured();
          break;
        case UpdateCheckResult::Outcome::upToDate:
          window->showUpToDate(current);
          break;
        case UpdateCheckResult::Outcome::available:
          window->showAvailable(*result.update, current);
          break;
        case UpdateCheckResult::Outcome::failed:
          window->showFailed(result.reason);
          break;
      }
      userWaiting_ = false;
    } else if (result.outcome == UpdateCheckResult::Outcome::available) {
      UpdateDialog* window = ensureDialog();
      window->showAvailable(*result.update, current);
      window->show();
    }
    emit checkFinished(result);
  });
}

void UpdateController::install() {
  if (!offered_) {
    return;
  }
  UpdateDialog* window = ensureDialog();
  window->showDownloading();
  userWaiting_ = true;
  const int token = ++token_;
  installer_->install(*offered_, [this, token](const UpdateInstaller::Result& result) {
    if (token != token_) {
      return;
    }
    userWaiting_ = false;
    // The dialog may have been destroyed during the download, so its pointer is checked before
    // use.
    if (!dialog_) {
      return;
    }
    if (result.ok) {
      dialog_->accept();
    } else {
      logger_.error(("update install failed: " + result.error).toStdString());
      dialog_->showFailed(result.error);
    }
  });
}

}  // namespace vidlark::update
