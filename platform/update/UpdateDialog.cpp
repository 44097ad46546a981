/*
 * Builds the updater window once and switches it between states by showing or hiding its labels,
 * notes box, busy bar and two buttons. Each show method sets state_, which the primary button
 * reads to choose between requesting an install and simply closing. The secondary button always
 * emits cancelRequested and then rejects. headline and message expose the label texts.
 */
#include "platform/update/UpdateDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/update/UpdateFeed.h"
#include "platform/update/UpdateTexts.h"

namespace vidlark::update {

UpdateDialog::UpdateDialog(QWidget* parent)
    : QDialog(parent),
      headline_(new QLabel(this)),
      message_(new QLabel(this)),
      notes_(new QPlainTextEdit(this)),
      progress_(new QProgressBar(this)),
      primary_(new QPushButton(this)),
      secondary_(new QPushButton(this)) {
  setWindowTitle(UpdateTexts::windowTitle());
  QFont bold = headline_->font();
  bold.setBold(true);
  headline_->setFont(bold);
  // Feed text comes from outside: shown as plain text only.
  headline_->setTextFormat(Qt::PlainText);
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  notes_->setReadOnly(true);
  notes_->setMinimumHeight(160);
  // A range of 0 to 0 turns the bar into an indeterminate busy indicator, since no progress
  // figures are reported.
  progress_->setRange(0, 0);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(secondary_);
  buttons->addWidget(primary_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(headline_);
  layout->addWidget(message_);
  layout->addWidget(notes_);
  layout->addWidget(progress_);
  layout->addLayout(buttons);
  setMinimumWidth(420);

  // An install is only requested in the available state; in every other state the button closes
  // the dialog with accept.
  connect(primary_, &QPushButton::clicked, this, [this] {
    if (state_ == State::available) {
      emit installRequested();
    } else {
      accept();
    }
  });
  connect(secondary_, &QPushButton::clicked, this, [this] {
    emit cancelRequested();
    reject();
  });
  // A new dialog starts in the checking state.
  showChecking();
}

// An empty secondary text hides that button, and the primary button is the default button only
// when it is visible.
void UpdateDialog::setButtons(bool primary, const QString& primaryText, const QString& secondaryText) {
  primary_->setVisible(primary);
  primary_->setText(primaryText);
  primary_->setDefault(primary);
  secondary_->setVisible(!secondaryText.isEmpty());
  secondary_->setText(secondaryText);
}

void UpdateDialog::showChecking() {
  state_ = State::checking;
  headline_->setText(UpdateTexts::checking());
  message_->clear();
  notes_->hide();
  progress_->show();
  setButtons(false, {}, UpdateTexts::cancelButton());
}

void UpdateDialog::showUpToDate(const QString& currentVersion) {
  state_ = State::upToDate;
  headline_->setText(UpdateTexts::upToDateTitle());
  message_->setText(UpdateTexts::upToDate(currentVersion));
  notes_->hide();
  progress_->hide();
  setButtons(true, UpdateTexts::okButton(), {});
}

void UpdateDialog::showAvailable(const UpdateFeed& feed, const QString& currentVersion) {
  state_ = State::available;
  headline_->setText(UpdateTexts::availableTitle());
  message_->setText(UpdateTexts::available(feed.version, currentVersion));
  notes_->setPlainText(feed.notes);
  // The notes box is hidden when the feed has no notes, so no empty box is shown.
  notes_->setVisible(!feed.notes.isEmpty());
  progress_->hide();
  setButtons(true, UpdateTexts::installButton(), UpdateTexts::laterButton());
}

void UpdateDialog::showDownloading() {
  state_ = State::downloading;
  headline_->setText(UpdateTexts::downloading());
  message_->clear();
  notes_->hide();
  progress_->show();
  setButtons(false, {}, UpdateTexts::cancelButton());
}

void UpdateDialog::showFailed(const QString& reason) {
  state_ = State::failed;
  headline_->setText(UpdateTexts::failedTitle());
  message_->setText(reason);
  notes_->hide();
  progress_->hide();
  setButtons(true, UpdateTexts::okButton(), {});
}

void UpdateDialog::showNotConfigured() {
  // Reuses the failed layout, so state_ becomes failed and OK only closes the dialog; the headline
  // is then replaced with the window title.
  showFailed(UpdateTexts::notConfigured());
  headline_->setText(UpdateTexts::windowTitle());
}

QString UpdateDialog::headline() const {
  return headline_->text();
}
QString UpdateDialog::message() const {
  return message_->text();
}

}  // namespace vidlark::update
