#include "lowerthird/LowerThirdPresetsSheet.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "lowerthird/ElidedLabel.h"
#include "lowerthird/LowerThirdPresets.h"
#include "lowerthird/LowerThirdStyle.h"
#include "lowerthird/LowerThirdTexts.h"
#include "platform/desktop/Symbols.h"
#include "settings/TextLimits.h"

namespace vidlark::lowerthird {

namespace {

// A list whose drops report where the dragged rows should land instead of moving its items itself, so the
// owner's list stays the one truth.
class PresetList : public QListWidget {
 public:
  explicit PresetList(std::function<void(QList<qsizetype>, qsizetype)> moved, QWidget* parent)
      : QListWidget(parent), moved_(std::move(moved)) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
  }

 protected:
  void dropEvent(QDropEvent* event) override {
    QList<qsizetype> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
      rows.append(index.row());
    }
    const QModelIndex target = indexAt(event->position().toPoint());
    qsizetype destination = count();
    if (target.isValid()) {
      destination = target.row();
      if (dropIndicatorPosition() == QAbstractItemView::BelowItem) {
        ++destination;
      }
    }
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    moved_(rows, destination);
  }

 private:
  std::function<void(QList<qsizetype>, qsizetype)> moved_;
};

}  // namespace

LowerThirdPresetsSheet::LowerThirdPresetsSheet(std::function<QStringList()> presets,
                                               std::function<void(const QStringList&)> setPresets, QWidget* parent)
    : QDialog(parent, Qt::Sheet), presets_(std::move(presets)), setPresets_(std::move(setPresets)) {
  setWindowModality(Qt::WindowModal);
  setFixedWidth(kWidth);
  auto* stack = new QVBoxLayout(this);
  stack->setSpacing(12);

  auto* title = new QLabel(style::text(texts::kPresetsTitle), this);
  title->setFont(style::headline(title->font()));
  stack->addWidget(title);

  list_ =
      new PresetList([this](QList<qsizetype> rows, qsizetype destination) { movePresets(rows, destination); }, this);
  list_->setFixedHeight(kListHeight);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stack->addWidget(list_);

  auto* addRow = new QHBoxLayout();
  field_ = new QLineEdit(this);
  // A preset becomes the typed text, so it takes no more than the text field.
  field_->setMaxLength(TextLimits::typedText);
  field_->setPlaceholderText(style::text(texts::kNewPresetPlaceholder));
  field_->installEventFilter(this);
  add_ = new QPushButton(style::text(texts::kAdd), this);
  add_->setAutoDefault(false);
  addRow->addWidget(field_, 1);
  addRow->addWidget(add_);
  stack->addLayout(addRow);

  auto* doneRow = new QHBoxLayout();
  doneRow->addStretch(1);
  done_ = new QPushButton(style::text(texts::kDone), this);
  done_->setDefault(true);
  doneRow->addWidget(done_);
  stack->addLayout(doneRow);

  list_->installEventFilter(this);
  connect(field_, &QLineEdit::textChanged, this, &LowerThirdPresetsSheet::refreshAdd);
  connect(add_, &QPushButton::clicked, this, &LowerThirdPresetsSheet::addPreset);
  connect(done_, &QPushButton::clicked, this, &QDialog::accept);
  reload();
  refreshAdd();
}

void LowerThirdPresetsSheet::change(const std::function<bool(QStringList&)>& edit) {
  QStringList list = presets_();
  if (edit(list)) {
    setPresets_(list);
  }
  reload();
}

void LowerThirdPresetsSheet::addPreset() {
  bool added = false;
  change([&](QStringList& list) { return added = presets::add(list, field_->text()); });
  if (added) {
    field_->clear();
  }
}

void LowerThirdPresetsSheet::removePreset(qsizetype row) {
  change([row](QStringList& list) { return presets::remove(list, row); });
}

void LowerThirdPresetsSheet::deletePresets(const QList<qsizetype>& rows) {
  change([&rows](QStringList& list) { return presets::removeRows(list, rows); });
}

void LowerThirdPresetsSheet::movePresets(const QList<qsizetype>& rows, qsizetype destination) {
  change([&](QStringList& list) { return presets::move(list, rows, destination); });
}

void LowerThirdPresetsSheet::reload() {
  // A rebuild keeps the place the user scrolled to.
  const int scrolled = list_->verticalScrollBar()->value();
  list_->clear();
  const QStringList list = presets_();
  const QIcon trash = desktop::symbolIcon(QStringLiteral("trash"), style::systemRed());
  for (qsizetype row = 0; row < list.size(); ++row) {
    auto* item = new QListWidgetItem(list_);
    auto* face = new QWidget(list_);
    auto* line = new QHBoxLayout(face);
    line->setContentsMargins(6, 2, 6, 2);
    auto* label = new ElidedLabel(face);
    label->setText(list[row]);
    auto* remove = new QPushButton(face);
    remove->setFlat(true);
    remove->setAutoDefault(false);
    remove->setIcon(trash);
    remove->setToolTip(style::text(texts::kRemovePreset));
    // Removing rebuilds the rows, so the click is handled after this button's own signal has returned; until
    // then no row can be removed again by a stale button.
    connect(remove, &QPushButton::clicked, this, [this, row] {
      for (int i = 0; i < list_->count(); ++i) {
        if (QPushButton* button = removeButton(i)) {
          button->setEnabled(false);
        }
      }
      QMetaObject::invokeMethod(
          this, [this, row] { removePreset(row); }, Qt::QueuedConnection);
    });
    line->addWidget(label, 1);
    line->addWidget(remove);
    // A row asks for no width of its own, so every row is as wide as the list: a long text is cut short and the
    // remove buttons stay in view.
    item->setSizeHint(QSize(0, face->sizeHint().height()));
    list_->setItemWidget(item, face);
  }
  list_->doItemsLayout();
  list_->verticalScrollBar()->setValue(scrolled);
}

QPushButton* LowerThirdPresetsSheet::removeButton(qsizetype row) const {
  if (row < 0 || row >= list_->count()) {
    return nullptr;
  }
  QWidget* face = list_->itemWidget(list_->item(static_cast<int>(row)));
  return face ? face->findChild<QPushButton*>() : nullptr;
}

void LowerThirdPresetsSheet::refreshAdd() {
  add_->setEnabled(!field_->text().trimmed().isEmpty());
}

bool LowerThirdPresetsSheet::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Return in the field adds (or does nothing for blank text); it never reaches the default button.
    if (watched == field_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      addPreset();
      return true;
    }
    if (watched == list_ && (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)) {
      QList<qsizetype> rows;
      for (const QModelIndex& index : list_->selectionModel()->selectedRows()) {
        rows.append(index.row());
      }
      deletePresets(rows);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vidlark::lowerthird
