/*
 * Turns the in-memory key-value map into the versioned JSON settings format and back, with one
 * tagged entry per key. encode() wraps each entry from encodeValue() under the version number.
 * decode() checks the document's shape and version, then runs decodeValue() on each entry and
 * accepts the file only if every entry decodes. sameValue() is the equality that decides whether a
 * write changes anything.
 */
#include "platform/settings/SettingsFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <optional>

namespace vidlark::settings {

namespace {

// encode() writes this number and decode() requires it; a file with any other version number, or
// none, fails to decode.
constexpr int kFormatVersion = 1;

QJsonObject encodeValue(const Value& value) {
  QJsonObject entry;
  std::visit(
      [&entry](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          entry["type"] = "bool";
          entry["value"] = v;
        } else if constexpr (std::is_same_v<T, qint64>) {
          // As text: a JSON number would lose integers beyond 2^53.
          entry["type"] = "integer";
          entry["value"] = QString::number(v);
        } else if constexpr (std::is_same_v<T, double>) {
          entry["type"] = "double";
          if (std::isfinite(v)) {
            entry["value"] = v;
          } else {
            // JSON has no numbers for these, so they go out as strings that decodeValue() maps
            // back.
            entry["value"] = std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
          }
        } else if constexpr (std::is_same_v<T, QString>) {
          entry["type"] = "string";
          entry["value"] = v;
        } else {
          entry["type"] = "data";
          entry["value"] = QString::fromLatin1(v.toBase64());
        }
      },
      value);
  return entry;
}

// Each entry needs its type tag and a value of the matching JSON kind; a "bool" whose value is the
// string "true" is rejected, not converted.
std::optional<Value> decodeValue(const QJsonValue& json) {
  if (!json.isObject()) {
    return std::nullopt;
  }
  const QJsonObject entry = json.toObject();
  const QString type = entry.value("type").toString();
  const QJsonValue value = entry.value("value");
  if (type == "bool" && value.isBool()) {
    return Value(value.toBool());
  }
  if (type == "integer" && value.isString()) {
    bool ok = false;
    // toLongLong fails on trailing text or on a number outside the 64-bit range, and such an entry
    // is rejected.
    const qint64 integer = value.toString().toLongLong(&ok);
    return ok ? std::optional<Value>(Value(integer)) : std::nullopt;
  }
  if (type == "double") {
    if (value.isDouble()) {
      return Value(value.toDouble());
    }
    const QString special = value.toString();
    if (special == "nan") {
      return Value(std::numeric_limits<double>::quiet_NaN());
    }
    if (special == "inf" || special == "-inf") {
      return Value(special == "inf" ? std::numeric_limits<double>::infinity()
                                    : -std::numeric_limits<double>::infinity());
    }
    return std::nullopt;
  }
  if (type == "string" && value.isString()) {
    return Value(value.toString());
  }
  if (type == "data" && value.isString()) {
    // A character outside the base64 alphabet rejects the entry instead of being skipped.
    auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional<Value>(Value(*decoded)) : std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool sameValue(const Value& a, const Value& b) {
  // Different alternatives never match, so the integer 1 and the double 1.0 are different values.
  if (a.index() != b.index()) {
    return false;
  }
  if (const double* x = std::get_if<double>(&a)) {
    const double y = std::get<double>(b);
    // With plain ==, a stored NaN would differ from itself and every NaN write would count as a
    // change; 0.0 and -0.0 still compare equal here.
    return *x == y || (std::isnan(*x) && std::isnan(y));
  }
  return a == b;
}

QByteArray SettingsFile::encode(const QHash<QString, Value>& values) {
  QJsonObject entries;
  for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
    entries.insert(it.key(), encodeValue(it.value()));
  }
  QJsonObject root;
  root.insert("version", kFormatVersion);
  root.insert("values", entries);
  // QJsonObject keeps its keys sorted, so the output does not depend on the hash's iteration
  // order.
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

SettingsFile::Decoded SettingsFile::decode(const QByteArray& bytes) {
  Decoded result;
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    result.error = parseError.errorString();
    return result;
  }
  const QJsonObject root = document.object();
  // toInt(-1) turns a missing or non-integer version into -1, so such a file fails this check.
  if (!document.isObject() || root.value("version").toInt(-1) != kFormatVersion || !root.value("values").isObject()) {
    result.error = QStringLiteral("not a settings file of this version");
    return result;
  }
  const QJsonObject entries = root.value("values").toObject();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    auto value = decodeValue(it.value());
    if (!value) {
      // One bad entry rejects the whole file, so an error never comes with a partial set of
      // values.
      result.values.clear();
      result.error = QStringLiteral("the value of \"%1\" is malformed").arg(it.key());
      return result;
    }
    result.values.insert(it.key(), std::move(*value));
  }
  return result;
}

}  // namespace vidlark::settings
