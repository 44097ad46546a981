#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/desktop/FileManager.h"
#include "platform/settings/BoundSetting.h"

class QAbstractButton;
class QLabel;

class QPushButton;

namespace vidlark {
namespace library {
class OverlayLibraryController;
}

// The General tab: the appearance, the disk space the library's videos take and their folder, and the full reset
// of the library behind a confirmation that gives the counts of the moment.
class GeneralSettingsTab : public QWidget {
  Q_OBJECT

 public:
  GeneralSettingsTab(library::OverlayLibraryController& libraryController,
                     std::shared_ptr<settings::SettingsStore> standard, desktop::FileManager fileManager,
                     QWidget* parent = nullptr);
  ~GeneralSettingsTab() override;

  // "None" below one byte, else the formatted size.
  static QString videoStorageText(std::int64_t bytes);

  QAbstractButton& lightButton() const { return *light_; }
  QAbstractButton& darkButton() const { return *dark_; }
  const QLabel& videosOnDisk() const { return *videosOnDisk_; }
  QPushButton& showStorageFolderButton() const { return *showFolder_; }
  QPushButton& resetButton() const { return *reset_; }
  // What the last reset could not do (hidden when it did everything).
  const QLabel& resetProblem() const { return *resetProblem_; }
  // The reset confirmation while it is shown.
  QMessageBox* resetConfirmation() const { return confirmation_; }
  QAbstractButton* deleteEverythingButton() const;
  QAbstractButton* cancelButton() const;

 private:
  void refresh();
  void confirmReset();

  library::OverlayLibraryController& library_;
  settings::BoundSetting<bool> isDarkMode_;
  desktop::FileManager fileManager_;
  QAbstractButton* light_ = nullptr;
  QAbstractButton* dark_ = nullptr;
  QLabel* videosOnDisk_ = nullptr;
  QPushButton* showFolder_ = nullptr;
  QPushButton* reset_ = nullptr;
  QLabel* resetProblem_ = nullptr;
  QPointer<QMessageBox> confirmation_;
  QAbstractButton* deleteEverything_ = nullptr;
  QAbstractButton* cancel_ = nullptr;
};

}  // namespace vidlark
