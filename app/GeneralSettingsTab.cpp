/*
 * Builds the General settings tab and keeps it in step with the library and a stored boolean
 * setting. The constructor lays out three sections: a light/dark picker bound both ways to
 * isDarkMode_, a storage row, and a reset button. It then connects the library's item and folder
 * signals so that refresh() reruns the byte count and the reset button's enabled state.
 * confirmReset() opens at most one window-modal warning at a time, held in confirmation_. Only a
 * click on that warning's delete button calls resetAll(), after which any last error from the
 * library is shown under the button.
 */
#include "app/GeneralSettingsTab.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include "app/ByteCountFormatter.h"
#include "app/SegmentButton.h"
#include "app/SettingsForm.h"
#include "app/ShellTexts.h"
#include "library/OverlayLibraryController.h"
#include "settings/SharedSettingsKey.h"

namespace vidlark {
namespace {

// The reset confirmation's least width.
constexpr int kConfirmationWidth = 400;

}  // namespace

GeneralSettingsTab::GeneralSettingsTab(library::OverlayLibraryController& libraryController,
                                       std::shared_ptr<settings::SettingsStore> standard,
                                       desktop::FileManager fileManager, QWidget* parent)
    : QWidget(parent),
      library_(libraryController),
      isDarkMode_(std::move(standard), StandardDefaultsKey::appearanceIsDark, false),
      fileManager_(std::move(fileManager)) {
  // Each addSection call below appends a group box to this column, so the sections stand in the
  // order they are built.
  QVBoxLayout* form = form::makeForm(*this);

  // Appearance: a two-segment picker.
  QGroupBox* appearance = form::addSection(*form, ShellTexts::appearanceSection());
  auto* segments = new QWidget(appearance);
  segments->setAccessibleName(ShellTexts::appearanceSection());
  auto* segmentRow = new QHBoxLayout(segments);
  segmentRow->setContentsMargins(0, 0, 0, 0);
  segmentRow->setSpacing(0);
  // The exclusive group keeps one segment checked; checking one unchecks the other, which emits
  // toggled(false).
  auto* group = new QButtonGroup(segments);
  group->setExclusive(true);
  const auto segment = [&](const QString& text) {
    auto* button = new SegmentButton(text, segments);
    group->addButton(button);
    segmentRow->addWidget(button);
    return button;
  };
  light_ = segment(ShellTexts::light());
  dark_ = segment(ShellTexts::dark());
  appearance->layout()->addWidget(segments);
  // Only the segment turned on writes the setting; the other segment's toggled(false) is ignored,
  // so one switch writes once.
  connect(light_, &QAbstractButton::toggled, this, [this](bool on) {
    if (on) {
      isDarkMode_ = false;
    }
  });
  connect(dark_, &QAbstractButton::toggled, this, [this](bool on) {
    if (on) {
      isDarkMode_ = true;
    }
  });
  // Checks the segment that matches the stored value, now for the initial state and later on every
  // change. After a click the segment is already checked, so setChecked changes nothing and emits
  // no toggled signal.
  const auto showAppearance = [this] { (isDarkMode_.value() ? dark_ : light_)->setChecked(true); };
  showAppearance();
  connect(&isDarkMode_.notifier(), &settings::BoundSettingNotifier::changed, this, showAppearance);

  // Video storage.
  QGroupBox* storage = form::addSection(*form, ShellTexts::videoStorageSection());
  // The count and the folder's button share a row, so that the whole tab, the danger zone included, shows in the
  // window's fixed height.
  auto* storageRow = new QHBoxLayout();
  storageRow->addWidget(form::plainLabel(ShellTexts::videosOnDisk(), storage));
  storageRow->addSpacing(12);
  // Starts empty; the refresh() call at the end of the constructor fills it.
  videosOnDisk_ = form::plainLabel(QString(), storage);
  storageRow->addWidget(videosOnDisk_);
  storageRow->addStretch(1);
  showFolder_ = new QPushButton(ShellTexts::showStorageFolder(), storage);
  showFolder_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  storageRow->addWidget(showFolder_);
  // addLayout exists only on box layouts, hence the cast of the section's layout.
  static_cast<QVBoxLayout*>(storage->layout())->addLayout(storageRow);
  storage->layout()->addWidget(form::caption(ShellTexts::videoStorageCaption(), storage));
  // The store's directory is read at click time, then handed to fileManager_ to be revealed.
  connect(showFolder_, &QPushButton::clicked, this,
          [this] { fileManager_.showItems({QUrl::fromLocalFile(library_.store().directory())}); });

  // The danger zone, titled in red.
  QGroupBox* danger = form::addSection(*form, ShellTexts::dangerZone());
  // The palette is copied, changed and set back; WindowText is what colors the group box title.
  QPalette title = danger->palette();
  title.setColor(QPalette::WindowText, form::red());
  danger->setPalette(title);
  reset_ = new QPushButton(ShellTexts::resetAllData(), danger);
  reset_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  QPalette redText = reset_->palette();
  // Only Active and Inactive are set, so a disabled reset button keeps the palette's disabled text
  // color.
  redText.setColor(QPalette::Active, QPalette::ButtonText, form::red());
  redText.setColor(QPalette::Inactive, QPalette::ButtonText, form::red());
  reset_->setPalette(redText);
  danger->layout()->addWidget(reset_);
  danger->layout()->addWidget(form::caption(ShellTexts::resetCaption(), danger));
  // Stays hidden until a confirmed reset leaves a last error.
  resetProblem_ = form::caption(QString(), danger);
  form::setTextColor(*resetProblem_, form::red());
  resetProblem_->hide();
  danger->layout()->addWidget(resetProblem_);
  // A click never resets directly; it only opens the confirmation.
  connect(reset_, &QPushButton::clicked, this, &GeneralSettingsTab::confirmReset);

  connect(&library_, &library::OverlayLibraryController::itemsChanged, this, &GeneralSettingsTab::refresh);
  connect(&library_, &library::OverlayLibraryController::foldersChanged, this, &GeneralSettingsTab::refresh);
  refresh();
}

GeneralSettingsTab::~GeneralSettingsTab() = default;

QString GeneralSettingsTab::videoStorageText(std::int64_t bytes) {
  // Example: 0 or any negative count gives the no-storage text; 1 and above go to formatByteCount.
  return bytes < 1 ? ShellTexts::noVideoStorage() : formatByteCount(bytes);
}

void GeneralSettingsTab::refresh() {
  videosOnDisk_->setText(videoStorageText(library_.store().videoStorageBytes(library_.items())));
  // Enabled when at least one item or one folder exists; with neither there is nothing to reset.
  reset_->setEnabled(!library_.items().empty() || !library_.folders().empty());
}

QAbstractButton* GeneralSettingsTab::deleteEverythingButton() const {
  // Null whenever no confirmation is open, so the button pointers of a closed dialog are never
  // handed out.
  return confirmation_ ? deleteEverything_ : nullptr;
}

QAbstractButton* GeneralSettingsTab::cancelButton() const {
  return confirmation_ ? cancel_ : nullptr;
}

void GeneralSettingsTab::confirmReset() {
  // A repeated click while the dialog is open does nothing.
  if (confirmation_) {
    return;
  }
  auto* dialog = new QMessageBox(QMessageBox::Warning, ShellTexts::resetConfirmationTitle(),
                                 ShellTexts::resetConfirmationTitle(), QMessageBox::NoButton, this);
  // The title is the dialog's own text as well, so it shows wherever the window title does not.
  dialog->setTextFormat(Qt::PlainText);
  // The counts are taken when the dialog opens, not when it closes.
  dialog->setInformativeText(ShellTexts::resetConfirmationMessage(static_cast<qint64>(library_.items().size()),
                                                                  static_cast<qint64>(library_.folders().size())));
  deleteEverything_ = dialog->addButton(ShellTexts::deleteEverything(), QMessageBox::DestructiveRole);
  // The action that deletes is drawn in red, as the button that asked for it.
  QPalette redText = deleteEverything_->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    redText.setColor(group, QPalette::ButtonText, form::red());
  }
  deleteEverything_->setPalette(redText);
  cancel_ = dialog->addButton(ShellTexts::cancel(), QMessageBox::RejectRole);
  // Wide enough that the question reads in a few lines: the box sizes itself to its narrowest wrapping otherwise.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
    // The spacer fills a new bottom row across every column and forces at least kConfirmationWidth
    // pixels of width; a non-grid layout leaves the width as it is.
    grid->addItem(new QSpacerItem(kConfirmationWidth, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0,
                  1, grid->columnCount());
  }
  // With Cancel as both default and escape button, Enter and Escape both decline.
  dialog->setDefaultButton(static_cast<QPushButton*>(cancel_));
  dialog->setEscapeButton(cancel_);
  // open() returns at once; the answer arrives only through finished.
  dialog->setWindowModality(Qt::WindowModal);
  connect(dialog, &QMessageBox::finished, this, [this, dialog] {
    // Only the delete button confirms; every other way of closing counts as declining.
    const bool confirmed = dialog->clickedButton() == deleteEverything_;
    // Cleared first so that the accessors return null and a new confirmation may open; deleteLater
    // waits until this signal has returned.
    confirmation_ = nullptr;
    dialog->deleteLater();
    if (!confirmed) {
      return;
    }
    library_.resetAll();
    // The library reports files it could not remove in its last error; that is this reset's outcome.
    const std::optional<QString>& problem = library_.lastError();
    resetProblem_->setText(problem.value_or(QString()));
    resetProblem_->setVisible(problem.has_value());
  });
  // Set before open() so that the guard at the top already sees it.
  confirmation_ = dialog;
  dialog->open();
}

}  // namespace vidlark
