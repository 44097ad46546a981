/*
 * Reads one key of a SettingsStore as a Boolean, a double or a string through object() and
 * std::get_if, and returns nothing when the key is absent or its type does not convert. Unlike the
 * store's own getters, text never converts to a number or a Boolean, and numbers never convert to
 * text.
 */
#include "platform/settings/BoundSetting.h"

namespace vidlark::settings {

std::optional<bool> readBoundBool(const SettingsStore& store, const QString& key) {
  const std::optional<Value> value = store.object(key);
  if (!value) {
    return std::nullopt;
  }
  if (const bool* b = std::get_if<bool>(&*value)) {
    return *b;
  }
  if (const qint64* i = std::get_if<qint64>(&*value)) {
    // Any non-zero number is true: 2 gives true, 0 and 0.0 give false, and a NaN double gives
    // true.
    return *i != 0;
  }
  if (const double* d = std::get_if<double>(&*value)) {
    return *d != 0;
  }
  return std::nullopt;
}

std::optional<double> readBoundDouble(const SettingsStore& store, const QString& key) {
  const std::optional<Value> value = store.object(key);
  if (!value) {
    return std::nullopt;
  }
  if (const double* d = std::get_if<double>(&*value)) {
    return *d;
  }
  if (const qint64* i = std::get_if<qint64>(&*value)) {
    return static_cast<double>(*i);
  }
  if (const bool* b = std::get_if<bool>(&*value)) {
    return *b ? 1.0 : 0.0;
  }
  return std::nullopt;
}

std::optional<QString> readBoundString(const SettingsStore& store, const QString& key) {
  const std::optional<Value> value = store.object(key);
  if (!value) {
    return std::nullopt;
  }
  if (const QString* s = std::get_if<QString>(&*value)) {
    return *s;
  }
  return std::nullopt;
}

}  // namespace vidlark::settings
