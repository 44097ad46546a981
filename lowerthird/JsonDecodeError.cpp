/*
 * Builds JsonDecodeError values from user-facing texts and reads typed required values out of a
 * QJsonObject. Each required* function goes through requiredOfType, which calls required() for
 * presence, then checks the type with a QJsonValue predicate and only then converts, so a missing
 * key and a wrong type give different errors.
 */
#include "lowerthird/JsonDecodeError.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

#include "lowerthird/LowerThirdTexts.h"

namespace vidlark::lowerthird {

JsonDecodeError JsonDecodeError::notInCorrectFormat() {
  return {QString::fromUtf8(texts::kJsonNotInCorrectFormat)};
}

JsonDecodeError JsonDecodeError::valueMissing() {
  return {QString::fromUtf8(texts::kJsonValueMissing)};
}

namespace json {

JsonDecoded<QJsonValue> required(const QJsonObject& object, const QString& key) {
  const QJsonValue value = object.value(key);
  // Null counts as missing, so {"temp": null} gives valueMissing, not notInCorrectFormat.
  if (value.isUndefined() || value.isNull()) {
    return JsonDecodeError::valueMissing();
  }
  return value;
}

namespace {

// The value under a required key, read by `read` once `isType` holds for it.
template <typename T, typename Read>
JsonDecoded<T> requiredOfType(const QJsonObject& object, const QString& key, bool (QJsonValue::*isType)() const,
                              Read read) {
  auto value = required(object, key);
  if (auto* error = std::get_if<JsonDecodeError>(&value)) {
    return *error;
  }
  const QJsonValue& found = std::get<QJsonValue>(value);
  // Calls the member-function pointer, e.g. &QJsonValue::isString, on the found value.
  if (!(found.*isType)()) {
    return JsonDecodeError::notInCorrectFormat();
  }
  return read(found);
}

}  // namespace

JsonDecoded<QString> requiredString(const QJsonObject& object, const QString& key) {
  return requiredOfType<QString>(object, key, &QJsonValue::isString,
                                 [](const QJsonValue& found) { return found.toString(); });
}

JsonDecoded<double> requiredDouble(const QJsonObject& object, const QString& key) {
  return requiredOfType<double>(object, key, &QJsonValue::isDouble,
                                [](const QJsonValue& found) { return found.toDouble(); });
}

JsonDecoded<qint64> requiredInteger(const QJsonObject& object, const QString& key) {
  return requiredOfType<qint64>(object, key, &QJsonValue::isDouble, [](const QJsonValue& found) -> JsonDecoded<qint64> {
    // A number with a fraction, or one beyond 64 bits, is not a whole number.
    const double number = found.toDouble();
    // 2^63 is exact as a double while 2^63 - 1 is not, so the upper test is >= 2^63: a value such
    // as 9.2233720368547758e18 rounds to 2^63 and is rejected rather than overflowing the cast.
    // 3.5 fails the trunc test; 42.0 passes.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (!std::isfinite(number) || std::trunc(number) != number || number < -kTwoTo63 || number >= kTwoTo63) {
      return JsonDecodeError::notInCorrectFormat();
    }
    // toInteger reads the value as a qint64 itself, with the already checked cast as its fallback.
    return found.toInteger(static_cast<qint64>(number));
  });
}

JsonDecoded<QJsonObject> requiredObject(const QJsonObject& object, const QString& key) {
  return requiredOfType<QJsonObject>(object, key, &QJsonValue::isObject,
                                     [](const QJsonValue& found) { return found.toObject(); });
}

JsonDecoded<QJsonObject> topLevelObject(const QByteArray& document) {
  QJsonParseError parseError;
  const QJsonDocument parsed = QJsonDocument::fromJson(document, &parseError);
  // Valid JSON whose top level is an array or scalar, e.g. "[1,2]", is also notInCorrectFormat.
  if (parseError.error != QJsonParseError::NoError || !parsed.isObject()) {
    return JsonDecodeError::notInCorrectFormat();
  }
  return parsed.object();
}

}  // namespace json

}  // namespace vidlark::lowerthird
