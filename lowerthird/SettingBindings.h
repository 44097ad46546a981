#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QObject>
#include <QSignalBlocker>
#include <QString>

#include "platform/settings/BoundSetting.h"

namespace vidlark::lowerthird {

// Two-way bindings of controls to stored settings. A user's change is stored once; a change of the setting (from
// any writer) is shown without being written back.

inline void bindToggle(QAbstractButton* toggle, settings::BoundSetting<bool>& setting) {
  toggle->setCheckable(true);
  toggle->setChecked(setting.value());
  QObject::connect(toggle, &QAbstractButton::clicked, toggle, [&setting](bool checked) { setting = checked; });
  QObject::connect(&setting.notifier(), &settings::BoundSettingNotifier::changed, toggle, [toggle, &setting] {
    const QSignalBlocker quiet(toggle);
    toggle->setChecked(setting.value());
  });
}

inline void bindField(QLineEdit* field, settings::BoundSetting<QString>& setting) {
  field->setText(setting.value());
  QObject::connect(field, &QLineEdit::textEdited, field, [&setting](const QString& text) { setting = text; });
  QObject::connect(&setting.notifier(), &settings::BoundSettingNotifier::changed, field, [field, &setting] {
    if (field->text() != setting.value()) {
      const QSignalBlocker quiet(field);
      field->setText(setting.value());
    }
  });
}

}  // namespace vidlark::lowerthird
