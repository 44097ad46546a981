#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "lowerthird/TimerScheduler.h"
#include "platform/net/Fetcher.h"
#include "settings/SharedSettings.h"

namespace vidlark::lowerthird {

enum class WeatherServiceError { invalidZip, requestFailed };

QString description(WeatherServiceError error);

// Where the two keyless services live: the postal-code lookup ("/us/<zip>") and the forecast ("/v1/forecast").
struct WeatherEndpoints {
  QUrl postalCodeBase;
  QUrl forecastBase;

  static WeatherEndpoints production();
};

// Turns a five-digit US ZIP code into one line of current weather for the bar ("New York, NY: ☀️ 72°F Clear"),
// refreshed at once and then every 600 seconds while weather mode is on. The line is published to the windows and
// stored for the renderer; a failed refresh keeps the last good line and publishes a message instead.
// Lives on the GUI thread; requests are never cancelled.
class WeatherService : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kRefreshInterval{600};

  struct Location {
    double lat = 0;
    double lon = 0;
    QString label;
    QString zip;  // the ZIP the place was found for: it labels no other
  };

  WeatherService(SharedSettings settings, net::Fetcher& fetcher, TimerScheduler& timers,
                 WeatherEndpoints endpoints = WeatherEndpoints::production(), QObject* parent = nullptr);
  ~WeatherService() override;

  const QString& displayText() const { return displayText_; }
  const std::optional<QString>& lastError() const { return lastError_; }
  const std::optional<QString>& cachedZip() const { return cachedZip_; }
  const std::optional<Location>& cachedLocation() const { return cachedLocation_; }
  bool isRunning() const { return timer_ != nullptr; }

  // The weather switch and the ZIP text as typed: runs for a valid ZIP while on, goes idle otherwise.
  void update(bool enabled, const QString& zipCode);
  // Fetches the weather for a ZIP now; ends with a new display text or a new last error.
  void refresh(const QString& zipCode);

  static std::pair<QString, QString> symbolAndDescription(qint64 weatherCode);
  // The ZIP trimmed, when it is exactly five numeric characters.
  static std::optional<QString> acceptedZip(const QString& zipText);
  // "<label>: <emoji> <rounded>°F <description>", the label isolated (it keeps its own direction); nothing for a
  // temperature that has no whole-number reading.
  static std::optional<QString> weatherLine(const QString& label, qint64 weatherCode, double temperature);
  // The shortest decimal text that reads back as the same double, with ".0" for whole numbers.
  static QString coordinateText(double value);

 signals:
  void displayTextChanged(const QString& displayText);
  void lastErrorChanged(const std::optional<QString>& lastError);

 private:
  using Failure = QString;
  template <typename T>
  using Outcome = std::variant<T, Failure>;
  struct Conditions {
    qint64 weatherCode = 0;
    double temperature = 0;
  };

  void start(const QString& zipCode);
  void resolveLocation(const QString& zipCode, std::function<void(Outcome<Location>)> done);
  void fetchCurrentWeather(double latitude, double longitude, std::function<void(Outcome<Conditions>)> done);
  void publish(const QString& line);
  void fail(const QString& description);
  void setLastError(std::optional<QString> error);

  SharedSettings settings_;
  net::Fetcher& fetcher_;
  TimerScheduler& timers_;
  WeatherEndpoints endpoints_;

  QString displayText_;
  std::optional<QString> lastError_;
  std::unique_ptr<RepeatingTimer> timer_;
  std::optional<QString> cachedZip_;
  std::optional<Location> cachedLocation_;
};

}  // namespace vidlark::lowerthird
