#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace vidlark::lowerthird {

// The sheet that edits the presets list in place: remove a row, delete the selected rows, drag rows to reorder,
// add a new text. There is no cancel: every edit goes to the owner at once (which stores it); "Done" only closes.
class LowerThirdPresetsSheet : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 360;
  static constexpr int kListHeight = 220;

  // `presets` reads the owner's list, `setPresets` replaces it.
  LowerThirdPresetsSheet(std::function<QStringList()> presets, std::function<void(const QStringList&)> setPresets,
                         QWidget* parent = nullptr);

  // Appends the trimmed new text and empties the field; blank text does nothing and keeps the field's text.
  void addPreset();
  // The row's remove button; a row no longer in the list is ignored.
  void removePreset(qsizetype row);
  // The list's delete action on the selected rows, and its drag reorder.
  void deletePresets(const QList<qsizetype>& rows);
  void movePresets(const QList<qsizetype>& rows, qsizetype destination);
  // Shows the owner's list again.
  void reload();

  QListWidget* list() const { return list_; }
  QLineEdit* newPresetField() const { return field_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* doneButton() const { return done_; }
  // The remove button of a row, or null.
  QPushButton* removeButton(qsizetype row) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void change(const std::function<bool(QStringList&)>& edit);
  void refreshAdd();

  std::function<QStringList()> presets_;
  std::function<void(const QStringList&)> setPresets_;
  QListWidget* list_ = nullptr;
  QLineEdit* field_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* done_ = nullptr;
};

}  // namespace vidlark::lowerthird
