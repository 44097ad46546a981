#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <variant>

namespace vidlark::settings {

// One stored value: a Boolean, a 64-bit integer, a double, a string or bytes.
using Value = std::variant<bool, qint64, double, QString, QByteArray>;

// The same value: of the same type and equal, NaN counting as equal to NaN.
bool sameValue(const Value& a, const Value& b);

// The settings file: JSON {"version": 1, "values": {key: {"type": ..., "value": ...}}} with the types "bool",
// "integer" (as text, so that every 64-bit value survives), "double" (a number, or "nan", "inf", "-inf"), "string"
// and "data" (base64).
struct SettingsFile {
  static QByteArray encode(const QHash<QString, Value>& values);

  // The values, or why the bytes are not a settings file of this version.
  struct Decoded {
    QHash<QString, Value> values;
    QString error;  // empty when the file decoded
  };
  static Decoded decode(const QByteArray& bytes);
};

}  // namespace vidlark::settings
