/*
 * Turns a typed ZIP into a weather line through two chained requests. resolveLocation finds the
 * place, answering from cachedLocation_ when the ZIP matches, and fetchCurrentWeather reads the
 * code and temperature at its coordinates; refresh joins the two with weatherLine. update decides
 * whether to run, and start refreshes at once and arms the timer whose ticks refresh cachedZip_. A
 * finished refresh ends in publish, which stores the line and clears the error, or in fail, which
 * sets a prefixed error and keeps the old line. Cache hits and early refusals answer through a
 * queued call, so done never runs inside its caller.
 */
#include "lowerthird/WeatherService.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "lowerthird/IsolatedText.h"
#include "lowerthird/LowerThirdTexts.h"
#include "lowerthird/OpenMeteoResponse.h"
#include "lowerthird/SourceFetch.h"
#include "lowerthird/ZippopotamResponse.h"
#include "settings/TextLimits.h"

namespace vidlark::lowerthird {

namespace {

QString text(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// A decimal number that is the whole text: no white space around it.
std::optional<double> decimalNumber(const QString& value) {
  // The parse runs on the UTF-8 bytes because from_chars takes a char range and accepts no leading
  // '+'. One '+' is dropped here, and "+" alone, "+-3" or "++3" are refused.
  std::string bytes = value.toStdString();
  if (!bytes.empty() && bytes.front() == '+') {
    bytes.erase(0, 1);
    if (bytes.empty() || bytes.front() == '-' || bytes.front() == '+') {
      return std::nullopt;
    }
  }
  double number = 0;
  const char* end = bytes.data() + bytes.size();
  // from_chars neither skips white space nor uses the locale, so " 40.7" fails with an error, and
  // "40,7" stops at the comma, which the stop != end test refuses.
  const auto [stop, error] = std::from_chars(bytes.data(), end, number);
  // "nan" and "inf" parse as numbers but are no place on earth.
  if (bytes.empty() || error != std::errc() || stop != end || !std::isfinite(number)) {
    return std::nullopt;
  }
  return number;
}

// Trailing slashes are chopped so that a base path "/api/" followed by "/us/10001" gives
// "/api/us/10001" with a single slash.
QUrl withPath(const QUrl& base, const QString& path) {
  QUrl url = base;
  QString basePath = base.path();
  while (basePath.endsWith(u'/')) {
    basePath.chop(1);
  }
  url.setPath(basePath + path, QUrl::DecodedMode);
  return url;
}

}  // namespace

QString description(WeatherServiceError error) {
  switch (error) {
    case WeatherServiceError::invalidZip:
      return text(texts::kWeatherInvalidZip);
    case WeatherServiceError::requestFailed:
      break;
  }
  return text(texts::kWeatherRequestFailed);
}

WeatherEndpoints WeatherEndpoints::production() {
  return {QUrl(QStringLiteral("https://api.zippopotam.us")), QUrl(QStringLiteral("https://api.open-meteo.com"))};
}

WeatherService::WeatherService(SharedSettings settings, net::Fetcher& fetcher, TimerScheduler& timers,
                               WeatherEndpoints endpoints, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      fetcher_(fetcher),
      timers_(timers),
      endpoints_(std::move(endpoints)),
      displayText_(settings_.weatherDisplayText()) {}

WeatherService::~WeatherService() = default;

// The condition table is scanned in order, and the first entry listing the code wins; a code in no
// entry gets the unknown-weather symbol and text.
std::pair<QString, QString> WeatherService::symbolAndDescription(qint64 weatherCode) {
  for (const texts::WeatherCondition& condition : texts::kWeatherConditions) {
    for (std::size_t i = 0; i < condition.codeCount; ++i) {
      if (condition.codes[i] == weatherCode) {
        return {text(condition.emoji), text(condition.description)};
      }
    }
  }
  return {text(texts::kUnknownWeather.emoji), text(texts::kUnknownWeather.description)};
}

std::optional<QString> WeatherService::acceptedZip(const QString& zipText) {
  const QString zip = zipText.trimmed();
  // Five user-perceived characters, each numeric by its Unicode property (so not only the ASCII digits, and also
  // numerals that are letters by category, such as the Han ones).
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, zip);
  int count = 0;
  qsizetype start = 0;
  // toNextBoundary gives -1 after the last grapheme. Each grapheme is judged by its first code
  // point only, so a digit followed by a combining mark still counts once; an empty text fails the
  // count.
  for (qsizetype next = graphemes.toNextBoundary(); next >= 0; next = graphemes.toNextBoundary()) {
    const char32_t first = QStringView(zip).mid(start, next - start).toUcs4().value(0);
    if (u_getIntPropertyValue(static_cast<UChar32>(first), UCHAR_NUMERIC_TYPE) == U_NT_NONE) {
      return std::nullopt;
    }
    ++count;
    start = next;
  }
  if (count != 5) {
    return std::nullopt;
  }
  return zip;
}

std::optional<QString> WeatherService::weatherLine(const QString& label, qint64 weatherCode, double temperature) {
  // Halves round away from zero; a value with no 64-bit whole-number reading has no line.
  const double rounded = std::round(temperature);
  // This is 2^63 as a double. A value cast to qint64 must lie in [-2^63, 2^63), so 1e19 is refused
  // while -9.2e18 is kept; NaN and infinities fail isfinite first.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!std::isfinite(rounded) || rounded < -kTwoTo63 || rounded >= kTwoTo63) {
    return std::nullopt;
  }
  const auto [emoji, conditions] = symbolAndDescription(weatherCode);
  return isolatedText(label) + text(texts::kWeatherLabelSeparator) + emoji + u' ' +
         QString::number(static_cast<qint64>(rounded)) + text(texts::kFahrenheitSuffix) + conditions;
}

QString WeatherService::coordinateText(double value) {
  char buffer[64];
  // With fixed notation and no precision, to_chars writes the shortest digits that read back
  // exactly, e.g. 40.75 as "40.75" and 1e-7 as "0.0000001". A value that needs more than 64
  // characters falls back to to_string's six-decimal text.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string written = error == std::errc() ? std::string(buffer, end) : std::to_string(value);
  if (std::isfinite(value) && written.find('.') == std::string::npos) {
    written += ".0";
  }
  return QString::fromStdString(written);
}

void WeatherService::update(bool enabled, const QString& zipCode) {
  const std::optional<QString> zip = acceptedZip(zipCode);
  if (!zip || !enabled) {
    timer_.reset();
    return;
  }
  // The same valid ZIP while the timer runs changes nothing; once stopped, it restarts and reuses
  // the cached place. A different ZIP, or the first one, drops the old place before starting.
  if (cachedZip_ == zip) {
    if (timer_) {
      return;
    }
  } else {
    cachedLocation_.reset();
    cachedZip_ = zip;
  }
  start(*zip);
}

void WeatherService::start(const QString& zipCode) {
  // Dropping the old timer ends its ticks. refresh runs now because the new timer's first tick
  // comes only one interval later, e.g. 600 seconds.
  timer_.reset();
  refresh(zipCode);
  timer_ = timers_.scheduleRepeating(kRefreshInterval, [this] {
    if (cachedZip_) {
      refresh(*cachedZip_);
    }
  });
}

void WeatherService::refresh(const QString& zipCode) {
  resolveLocation(zipCode, [this](Outcome<Location> place) {
    if (auto* failure = std::get_if<Failure>(&place)) {
      fail(*failure);
      return;
    }
    const Location location = std::get<Location>(place);
    fetchCurrentWeather(location.lat, location.lon, [this, label = location.label](Outcome<Conditions> weather) {
      if (auto* failure = std::get_if<Failure>(&weather)) {
        fail(*failure);
        return;
      }
      const Conditions& conditions = std::get<Conditions>(weather);
      const std::optional<QString> line = weatherLine(label, conditions.weatherCode, conditions.temperature);
      if (!line) {
        fail(description(WeatherServiceError::requestFailed));
        return;
      }
      publish(*line);
    });
  });
}

void WeatherService::resolveLocation(const QString& zipCode, std::function<void(Outcome<Location>)> done) {
  // A cache hit is still delivered through a queued call, so done runs after resolveLocation
  // returns, as it does for a network answer.
  if (cachedLocation_ && cachedLocation_->zip == zipCode) {
    QMetaObject::invokeMethod(
        this, [done, place = *cachedLocation_] { done(place); }, Qt::QueuedConnection);
    return;
  }
  const QUrl url = withPath(endpoints_.postalCodeBase, QStringLiteral("/us/") + zipCode);
  if (!url.isValid()) {
    QMetaObject::invokeMethod(
        this, [done] { done(description(WeatherServiceError::invalidZip)); }, Qt::QueuedConnection);
    return;
  }
  fetcher_.get(url, sourceFetchPolicy(kWeatherBodyLimit), this, [this, zipCode, done](const net::FetchResult& result) {
    // The postal-code service answers an unknown code with 404.
    if (result.isComplete() && result.httpStatus == 404) {
      done(description(WeatherServiceError::invalidZip));
      return;
    }
    if (const std::optional<QString> problem = sourceFetchProblem(result)) {
      done(*problem);
      return;
    }
    auto decoded = ZippopotamResponse::decode(result.body);
    if (auto* error = std::get_if<JsonDecodeError>(&decoded)) {
      done(error->description);
      return;
    }
    const ZippopotamResponse& response = std::get<ZippopotamResponse>(decoded);
    if (response.places.isEmpty()) {
      done(description(WeatherServiceError::invalidZip));
      return;
    }
    // Only the first place is used. Its coordinates arrive as text, and one that is not a whole
    // decimal number makes the ZIP count as invalid.
    const ZippopotamResponse::Place& first = response.places.first();
    const std::optional<double> latitude = decimalNumber(first.latitude);
    const std::optional<double> longitude = decimalNumber(first.longitude);
    if (!latitude || !longitude) {
      done(description(WeatherServiceError::invalidZip));
      return;
    }
    Location location{
        *latitude, *longitude,
        cutToLimit(first.placeName + text(texts::kPlaceSeparator) + first.stateAbbreviation, TextLimits::place),
        zipCode};
    // A late answer for a ZIP the user has since replaced is used for its own line only, never kept for the new one.
    if (!cachedZip_ || *cachedZip_ == zipCode) {
      cachedLocation_ = location;
    }
    done(location);
  });
}

void WeatherService::fetchCurrentWeather(double latitude, double longitude,
                                         std::function<void(Outcome<Conditions>)> done) {
  // The query carries the coordinates as coordinateText writes them and asks for Fahrenheit, the
  // unit that weatherLine's suffix names.
  QUrl url = withPath(endpoints_.forecastBase, QStringLiteral("/v1/forecast"));
  url.setQuery(QStringLiteral("latitude=") + coordinateText(latitude) + QStringLiteral("&longitude=") +
               coordinateText(longitude) +
               QStringLiteral("&current=temperature_2m,weather_code&temperature_unit=fahrenheit"));
  if (!url.isValid()) {
    QMetaObject::invokeMethod(
        this, [done] { done(description(WeatherServiceError::requestFailed)); }, Qt::QueuedConnection);
    return;
  }
  fetcher_.get(url, sourceFetchPolicy(kWeatherBodyLimit), this, [done](const net::FetchResult& result) {
    if (const std::optional<QString> problem = sourceFetchProblem(result)) {
      done(*problem);
      return;
    }
    auto decoded = OpenMeteoResponse::decode(result.body);
    if (auto* error = std::get_if<JsonDecodeError>(&decoded)) {
      done(error->description);
      return;
    }
    const OpenMeteoResponse& response = std::get<OpenMeteoResponse>(decoded);
    done(Conditions{response.current.weatherCode, response.current.temperature2m});
  });
}

// The change signal fires only for a new line, but the setting is written on every success and any
// earlier error is cleared.
void WeatherService::publish(const QString& line) {
  if (displayText_ != line) {
    displayText_ = line;
    emit displayTextChanged(displayText_);
  }
  settings_.setWeatherDisplayText(line);
  setLastError(std::nullopt);
}

// displayText_ and the stored setting are left as they were, so the last good line stays on the
// bar.
void WeatherService::fail(const QString& failure) {
  setLastError(text(texts::kWeatherUnavailablePrefix) + failure);
}

void WeatherService::setLastError(std::optional<QString> error) {
  if (lastError_ != error) {
    lastError_ = std::move(error);
    emit lastErrorChanged(lastError_);
  }
}

}  // namespace vidlark::lowerthird
