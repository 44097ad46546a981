#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>

namespace vidlark::lowerthird {

// Why a JSON reply did not decode into the shape we expect, in the words shown to the user.
struct JsonDecodeError {
  QString description;

  static JsonDecodeError notInCorrectFormat();  // not JSON, or a value of the wrong type
  static JsonDecodeError valueMissing();        // a required key absent or null
};

template <typename T>
using JsonDecoded = std::variant<T, JsonDecodeError>;

namespace json {

// The value under a required key: an error when the key is absent or null.
JsonDecoded<QJsonValue> required(const QJsonObject& object, const QString& key);
// A required string, a required number read as a 64-bit float, a required whole number.
JsonDecoded<QString> requiredString(const QJsonObject& object, const QString& key);
JsonDecoded<double> requiredDouble(const QJsonObject& object, const QString& key);
JsonDecoded<qint64> requiredInteger(const QJsonObject& object, const QString& key);
JsonDecoded<QJsonObject> requiredObject(const QJsonObject& object, const QString& key);
// The document's top-level object, or an error for anything else.
JsonDecoded<QJsonObject> topLevelObject(const QByteArray& document);

}  // namespace json

}  // namespace vidlark::lowerthird
