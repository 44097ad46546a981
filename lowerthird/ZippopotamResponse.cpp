/*
 * Decodes the postal-code lookup's JSON reply into a list of places and stops at the first
 * problem. The top level must be an object with a "places" array, and each entry must be an object
 * with four required string fields.
 */
#include "lowerthird/ZippopotamResponse.h"

#include <QJsonArray>

namespace vidlark::lowerthird {

namespace {

// On success the decoded value is moved into the target and true is returned; on failure the error
// is copied out and false is returned, so callers can chain takes with || and stop at the first
// bad field.
template <typename T>
bool take(JsonDecoded<T> decoded, T& into, JsonDecodeError& error) {
  if (auto* failure = std::get_if<JsonDecodeError>(&decoded)) {
    error = *failure;
    return false;
  }
  into = std::move(std::get<T>(decoded));
  return true;
}

}  // namespace

JsonDecoded<ZippopotamResponse> ZippopotamResponse::decode(const QByteArray& body) {
  JsonDecodeError error;
  QJsonObject top;
  if (!take(json::topLevelObject(body), top, error)) {
    return error;
  }
  auto placesValue = json::required(top, QStringLiteral("places"));
  if (auto* failure = std::get_if<JsonDecodeError>(&placesValue)) {
    return *failure;
  }
  const QJsonValue& places = std::get<QJsonValue>(placesValue);
  if (!places.isArray()) {
    return JsonDecodeError::notInCorrectFormat();
  }
  ZippopotamResponse response;
  for (const QJsonValue& entry : places.toArray()) {
    if (!entry.isObject()) {
      // A null entry reports a missing value; any other non-object reports a wrong format.
      return entry.isNull() ? JsonDecodeError::valueMissing() : JsonDecodeError::notInCorrectFormat();
    }
    const QJsonObject object = entry.toObject();
    Place place;
    if (!take(json::requiredString(object, QStringLiteral("latitude")), place.latitude, error) ||
        !take(json::requiredString(object, QStringLiteral("longitude")), place.longitude, error) ||
        !take(json::requiredString(object, QStringLiteral("place name")), place.placeName, error) ||
        !take(json::requiredString(object, QStringLiteral("state abbreviation")), place.stateAbbreviation, error)) {
      return error;
    }
    response.places.append(std::move(place));
  }
  return response;
}

}  // namespace vidlark::lowerthird
