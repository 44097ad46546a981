/*
 * Decodes the reply step by step: the top-level object, then "current", then its temperature_2m as
 * a double and its weather_code as an integer. The first step that fails returns its
 * JsonDecodeError.
 */
#include "lowerthird/OpenMeteoResponse.h"

namespace vidlark::lowerthird {

JsonDecoded<OpenMeteoResponse> OpenMeteoResponse::decode(const QByteArray& body) {
  auto top = json::topLevelObject(body);
  if (auto* error = std::get_if<JsonDecodeError>(&top)) {
    return *error;
  }
  auto current = json::requiredObject(std::get<QJsonObject>(top), QStringLiteral("current"));
  if (auto* error = std::get_if<JsonDecodeError>(&current)) {
    return *error;
  }
  const QJsonObject& conditions = std::get<QJsonObject>(current);
  auto temperature = json::requiredDouble(conditions, QStringLiteral("temperature_2m"));
  if (auto* error = std::get_if<JsonDecodeError>(&temperature)) {
    return *error;
  }
  auto code = json::requiredInteger(conditions, QStringLiteral("weather_code"));
  if (auto* error = std::get_if<JsonDecodeError>(&code)) {
    return *error;
  }
  // The response is filled only after every check passes, so no caller sees a half-filled one.
  OpenMeteoResponse response;
  response.current.temperature2m = std::get<double>(temperature);
  response.current.weatherCode = std::get<qint64>(code);
  return response;
}

}  // namespace vidlark::lowerthird
