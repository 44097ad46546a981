#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "platform/settings/SettingsStore.h"

namespace vidlark::settings {

// Announces the changes of one bound setting; widgets and handlers connect to it like to any Qt signal, so a
// connection goes away with its receiver.
class BoundSettingNotifier : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  // The setting's value is now different from what it was, whoever wrote the key.
  void changed();
};

// The stored value of `key` read as a bound setting of type T: the value itself when the store holds one of that
// type (for a Boolean or a double, a stored number of either kind converts), nothing when the key is absent or
// holds another type.
std::optional<bool> readBoundBool(const SettingsStore& store, const QString& key);
std::optional<double> readBoundDouble(const SettingsStore& store, const QString& key);
std::optional<QString> readBoundString(const SettingsStore& store, const QString& key);

template <typename T>
std::optional<T> readBound(const SettingsStore& store, const QString& key);
template <>
inline std::optional<bool> readBound<bool>(const SettingsStore& store, const QString& key) {
  return readBoundBool(store, key);
}
template <>
inline std::optional<double> readBound<double>(const SettingsStore& store, const QString& key) {
  return readBoundDouble(store, key);
}
template <>
inline std::optional<QString> readBound<QString>(const SettingsStore& store, const QString& key) {
  return readBoundString(store, key);
}

// A setting that a window declares with its key and default: it reads the key (the default when the key is absent
// or holds another type), writes through on every set, and follows the store, so a write from another window, a
// service or another thread is seen too. The notifier fires after the value really changed: never for the value
// the setting starts with, never for a write that leaves it equal (such as writing the default into an absent key,
// or a number over an equal Boolean).
//
// Lives on the thread that made it (the GUI thread); changes written on other threads arrive through its event
// loop. Without a store the value lives in the setting alone.
template <typename T>
class BoundSetting {
 public:
  BoundSetting(std::shared_ptr<SettingsStore> store, QString key, T defaultValue)
      : store_(std::move(store)),
        key_(std::move(key)),
        default_(std::move(defaultValue)),
        notifier_(std::make_unique<BoundSettingNotifier>()) {
    value_ = store_ ? read() : default_;
    if (store_) {
      QObject::connect(store_.get(), &SettingsStore::changed, notifier_.get(), [this](const QString& changedKey) {
        if (changedKey == key_) {
          adopt(read());
        }
      });
    }
  }
  BoundSetting(const BoundSetting&) = delete;
  BoundSetting& operator=(const BoundSetting&) = delete;

  const T& value() const { return value_; }
  operator const T&() const { return value_; }
  const QString& key() const { return key_; }
  const T& defaultValue() const { return default_; }
  const std::shared_ptr<SettingsStore>& store() const { return store_; }
  BoundSettingNotifier& notifier() const { return *notifier_; }

  // Writes through; the notifier fires when the value differs from the current one.
  void set(const T& value) {
    if (store_) {
      store_->set(key_, Value(value));
      // The store's own signal normally brought the value in already; this covers a write it found equal in
      // its own terms (the same number stored as another type).
      adopt(read());
    } else {
      adopt(value);
    }
  }
  BoundSetting& operator=(const T& value) {
    set(value);
    return *this;
  }

 private:
  T read() const { return readBound<T>(*store_, key_).value_or(default_); }

  void adopt(T value) {
    if (value == value_) {
      return;
    }
    value_ = std::move(value);
    emit notifier_->changed();
  }

  std::shared_ptr<SettingsStore> store_;
  QString key_;
  T default_;
  T value_{};
  std::unique_ptr<BoundSettingNotifier> notifier_;
};

}  // namespace vidlark::settings
