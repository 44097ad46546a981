#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "lowerthird/JsonDecodeError.h"

namespace vidlark::lowerthird {

// The postal-code lookup's reply: the places that carry one ZIP code. Keys not listed are ignored; every listed
// key is required.
struct ZippopotamResponse {
  struct Place {
    QString latitude;           // "latitude": decimal degrees as text
    QString longitude;          // "longitude"
    QString placeName;          // "place name"
    QString stateAbbreviation;  // "state abbreviation"
  };

  QList<Place> places;  // "places"

  static JsonDecoded<ZippopotamResponse> decode(const QByteArray& body);
};

}  // namespace vidlark::lowerthird
