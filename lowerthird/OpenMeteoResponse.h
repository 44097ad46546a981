#pragma once

#include <QByteArray>

#include "lowerthird/JsonDecodeError.h"

namespace vidlark::lowerthird {

// The forecast service's reply: the current conditions at one place.
struct OpenMeteoResponse {
  struct Current {
    double temperature2m = 0;  // "temperature_2m", degrees Fahrenheit as asked
    qint64 weatherCode = 0;    // "weather_code", a WMO weather interpretation code
  };

  Current current;  // "current"

  static JsonDecoded<OpenMeteoResponse> decode(const QByteArray& body);
};

}  // namespace vidlark::lowerthird
