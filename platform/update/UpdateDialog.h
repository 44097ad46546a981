/*
 * Declares the updater window: one QDialog whose show methods put it in a state, and whose two
 * signals report install and cancel clicks to its owner.
 */
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vidlark::update {

struct UpdateFeed;

// The updater's one small window, showing whichever state the check is in.
class UpdateDialog : public QDialog {
  Q_OBJECT

 public:
  explicit UpdateDialog(QWidget* parent = nullptr);

  void showChecking();
  void showUpToDate(const QString& currentVersion);
  void showAvailable(const UpdateFeed& feed, const QString& currentVersion);
  void showDownloading();
  void showFailed(const QString& reason);
  void showNotConfigured();

  QString headline() const;
  QString message() const;

 signals:
  void installRequested();
  void cancelRequested();

 private:
  void setButtons(bool primary, const QString& primaryText, const QString& secondaryText);

  QLabel* headline_;
  QLabel* message_;
  QPlainTextEdit* notes_;
  QProgressBar* progress_;
  QPushButton* primary_;
  QPushButton* secondary_;
  // Which layout is shown; the primary button's click handler depends on it.
  enum class State { checking, upToDate, available, downloading, failed } state_ = State::checking;
};

}  // namespace vidlark::update
