/*
 * Exercises WeatherService against one local HTTP test server that serves both the postal-code
 * lookup and the forecast, unless a test gives another forecast base. A refresh turns a ZIP into a
 * place (label and coordinates) through /us/<zip>, caches that place, and then asks /v1/forecast
 * for the current temperature and weather code, so the request log shows which step ran. The
 * fixture's manual clock drives the 600-second refresh timer. Parameterized suites pin the line
 * built for each code and rounding case, which typed texts count as a ZIP, and the message and
 * kept line for each failing reply.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include <memory>
#include <optional>
#include <ostream>

#include "lowerthird/WeatherService.h"
#include "settings/TextLimits.h"
#include "tests/lowerthird/LiveDataFixture.h"
#include "tests/lowerthird/QtPrinters.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::lowerthird {
namespace {

using namespace std::chrono_literals;
using vidlark::test::HttpTestServer;
using vidlark::test::waitUntil;

// Coordinates arrive as JSON strings; the whole numbers "40" and "-74" reach the forecast query as
// "40.0" and "-74.0".
const QByteArray kNewYork =
    R"({"post code":"10001","country":"United States","places":[{"place name":"New York","longitude":"-74",)"
    R"("state":"New York","state abbreviation":"NY","latitude":"40"}]})";
// Two places are listed, and the expected "San Francisco, CA" lines show that the first one labels
// and locates the ZIP.
const QByteArray kSanFrancisco =
    R"({"places":[{"place name":"San Francisco","longitude":"-122.4194","state abbreviation":"CA",)"
    R"("latitude":"37.7749"},{"place name":"Elsewhere","longitude":"0","state abbreviation":"XX","latitude":"0"}]})";

// Temperature and code are pasted in unquoted and unchecked, so a case can send a quoted string, a
// fraction, an exponent or an oversized number.
QByteArray forecast(const char* temperature, const char* code) {
  return QByteArray(R"({"latitude":40.0,"current_units":{"temperature_2m":"°F"},"current":{"time":"2026-12-15T08:00",)"
                    R"("temperature_2m":)") +
         temperature + R"(,"weather_code":)" + code + "}}";
}

// The expected lines in this file are UTF-8 literals and must be decoded before they are compared
// with QStrings.
QString line(const char* utf8) {
  return QString::fromUtf8(utf8);
}

class WeatherServiceTest : public test::LiveDataFixture {
 protected:
  WeatherServiceTest() {
    server_.route("/us/10001", 200, kNewYork, "application/json");
    server_.route("/us/94103", 200, kSanFrancisco, "application/json");
    // The default forecast, 72.5 with code 0, becomes "73°F Clear".
    routeForecast("72.5", "0");
  }

  void makeService(std::optional<QUrl> forecastBase = std::nullopt) {
    // Both endpoints point at server_ unless forecastBase is given; each call replaces the service
    // and drops its cached place and ZIP.
    service_ = std::make_unique<WeatherService>(
        settings_, fetcher_, timers_, WeatherEndpoints{server_.url(""), forecastBase.value_or(server_.url(""))});
  }

  void routeForecast(const char* temperature, const char* code) {
    server_.route("/v1/forecast", 200, forecast(temperature, code), "application/json");
  }

  bool waitForLine(const QString& expected) {
    return waitUntil([&] { return service_->displayText() == expected && !service_->lastError(); });
  }

  // An absent key reads as empty.
  QString storedLine() const { return store_->string("weatherDisplayText").value_or(QString()); }

  std::unique_ptr<WeatherService> service_;
};

// The query requests temperature and weather code in Fahrenheit, with coordinates written by
// coordinateText.
const QString kNewYorkForecast = QStringLiteral(
    "/v1/forecast?latitude=40.0&longitude=-74.0&current=temperature_2m,weather_code&temperature_unit=fahrenheit");

TEST_F(WeatherServiceTest, StartsFromTheStoredLine) {
  store_->setString("weatherDisplayText", "Earlier: ☀️ 50°F Clear");
  makeService();
  EXPECT_EQ(service_->displayText(), line("Earlier: ☀️ 50°F Clear"));
  EXPECT_FALSE(service_->lastError());
  // Showing the stored line does not start the timer; only update does.
  EXPECT_FALSE(service_->isRunning());
}

TEST_F(WeatherServiceTest, LifecycleAsSeenByTheServers) {
  makeService();
  service_->update(true, "10001");
  ASSERT_TRUE(waitForLine(line("\u2068New York, NY\u2069: ☀️ 73°F Clear")));
  EXPECT_EQ(storedLine(), line("\u2068New York, NY\u2069: ☀️ 73°F Clear"));
  // Two requests, in order: the postal-code lookup, then the forecast for the place it returned.
  EXPECT_EQ(targets(), (QStringList{"/us/10001", kNewYorkForecast}));
  EXPECT_TRUE(service_->isRunning());

  // The same ZIP while running asks nothing.
  service_->update(true, " 10001\n");
  routeForecast("60", "3");
  // Each tick refreshes from the cached place: only the forecast is asked.
  clock_.advance(599s);
  // At 599 s there are still only the first two requests, so the tick waits for the full 600 s.
  EXPECT_EQ(server_.requests().size(), 2);
  clock_.advance(1s);
  ASSERT_TRUE(waitForLine(line("\u2068New York, NY\u2069: ☁️ 60°F Overcast")));
  // The tick reuses the cached place and asks only for the forecast.
  EXPECT_EQ(targets(), (QStringList{"/us/10001", kNewYorkForecast, kNewYorkForecast}));

  // Off: the timer goes, the line and the place stay.
  service_->update(false, "10001");
  EXPECT_FALSE(service_->isRunning());
  EXPECT_EQ(timers_.liveTimers(), 0);
  clock_.advance(3600s);
  // The hour spent off adds no request.
  EXPECT_EQ(server_.requests().size(), 3);
  EXPECT_EQ(service_->displayText(), line("\u2068New York, NY\u2069: ☁️ 60°F Overcast"));

  // On again with the same ZIP: at once, from the cached place.
  routeForecast("61", "3");
  service_->update(true, "10001");
  ASSERT_TRUE(waitForLine(line("\u2068New York, NY\u2069: ☁️ 61°F Overcast")));
  // Switching on again with the same ZIP fetches at once, again asking only for the forecast.
  EXPECT_EQ(targets().mid(3), (QStringList{kNewYorkForecast}));

  // A different ZIP forgets the place and asks the postal-code service again.
  service_->update(true, "94103");
  // The new ZIP is cached as soon as update returns, before its lookup answers.
  EXPECT_EQ(service_->cachedZip(), "94103");
  ASSERT_TRUE(waitForLine(line("\u2068San Francisco, CA\u2069: ☁️ 61°F Overcast")));
  EXPECT_EQ(targets().mid(4), (QStringList{"/us/94103",
                                           "/v1/forecast?latitude=37.7749&longitude=-122.4194"
                                           "&current=temperature_2m,weather_code&temperature_unit=fahrenheit"}));
  EXPECT_EQ(storedLine(), line("\u2068San Francisco, CA\u2069: ☁️ 61°F Overcast"));
  // Changing the ZIP leaves one live timer, not one per ZIP.
  EXPECT_EQ(timers_.liveTimers(), 1);
}

TEST_F(WeatherServiceTest, APlaceNameFromTheServerIsCutTo100Characters) {
  const QByteArray place(5000, 'P');
  server_.route(
      "/us/20001", 200,
      R"({"places":[{"place name":")" + place + R"(","longitude":"-74","state abbreviation":"NY","latitude":"40"}]})",
      "application/json");
  makeService();
  service_->update(true, "20001");
  ASSERT_TRUE(waitUntil([&] { return !service_->displayText().isEmpty(); }));
  // A 5000-character name is cut to TextLimits::place characters: 99 letters plus the ellipsis
  // when the limit is 100.
  const QString label = QString(TextLimits::place - 1, QLatin1Char('P')) + QChar(0x2026);
  EXPECT_EQ(service_->displayText(), QChar(0x2068) + label + QChar(0x2069) + line(": ☀️ 73°F Clear"));
  EXPECT_EQ(storedLine(), service_->displayText());
}

TEST_F(WeatherServiceTest, ALateAnswerForAnOldZipNeverLabelsTheNewOne) {
  HttpTestServer::Response slowNewYork;
  slowNewYork.body = kNewYork;
  // The delay makes the old ZIP's lookup answer after the update to 94103 has started its own
  // refresh.
  slowNewYork.delay = 300ms;
  server_.route("/us/10001", slowNewYork);
  makeService();
  service_->update(true, "10001");
  service_->update(true, "94103");
  // Both refreshes run their course; wait until the late one has asked for its forecast and published.
  ASSERT_TRUE(waitUntil([&] { return server_.requests().size() == 4; }));
  // The late New York refresh publishes last, so its line is the one shown.
  ASSERT_TRUE(waitForLine(line("\u2068New York, NY\u2069: ☀️ 73°F Clear")));
  ASSERT_TRUE(service_->cachedLocation());
  // Yet the cached place belongs to the current ZIP, not to the late answer.
  EXPECT_EQ(service_->cachedLocation()->label, "San Francisco, CA");

  routeForecast("55", "1");
  clock_.advance(600s);
  ASSERT_TRUE(waitForLine(line("\u2068San Francisco, CA\u2069: 🌤️ 55°F Mostly Clear")));
  // Five requests: the tick asked only for the forecast, using the cached San Francisco place.
  EXPECT_EQ(server_.requests().size(), 5) << "the tick uses the cached place of the current ZIP";
}

struct LineCase {
  const char* code;
  const char* temperature;
  const char* expected;
};

void PrintTo(const LineCase& lineCase, std::ostream* out) {
  *out << "code " << lineCase.code << " at " << lineCase.temperature;
}

class WeatherLineTest : public WeatherServiceTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(WeatherLineTest, BuildsTheLineFromPlaceCodeAndRoundedTemperature) {
  routeForecast(GetParam().temperature, GetParam().code);
  makeService();
  // refresh alone fetches and publishes without update having started the timer.
  service_->refresh("10001");
  ASSERT_TRUE(waitUntil([&] { return !service_->displayText().isEmpty(); }));
  EXPECT_EQ(service_->displayText(), line(GetParam().expected));
  EXPECT_EQ(storedLine(), line(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, WeatherLineTest,
    ::testing::Values(LineCase{"0", "72.5", "\u2068New York, NY\u2069: \u2600\uFE0F 73°F Clear"},
                      LineCase{"1", "72.4", "\u2068New York, NY\u2069: \U0001F324\uFE0F 72°F Mostly Clear"},
                      LineCase{"2", "-2.5", "\u2068New York, NY\u2069: \u26C5 -3°F Partly Cloudy"},
                      LineCase{"3", "-0.4", "\u2068New York, NY\u2069: \u2601\uFE0F 0°F Overcast"},
                      LineCase{"45", "50", "\u2068New York, NY\u2069: \U0001F32B\uFE0F 50°F Fog"},
                      LineCase{"48", "50", "\u2068New York, NY\u2069: \U0001F32B\uFE0F 50°F Fog"},
                      LineCase{"53", "50", "\u2068New York, NY\u2069: \U0001F326\uFE0F 50°F Drizzle"},
                      LineCase{"57", "31", "\u2068New York, NY\u2069: \U0001F327\uFE0F 31°F Freezing Drizzle"},
                      LineCase{"65", "50", "\u2068New York, NY\u2069: \U0001F327\uFE0F 50°F Rain"},
                      LineCase{"66", "30", "\u2068New York, NY\u2069: \U0001F327\uFE0F 30°F Freezing Rain"},
                      LineCase{"71", "20", "\u2068New York, NY\u2069: \u2744\uFE0F 20°F Snow"},
                      LineCase{"77", "20", "\u2068New York, NY\u2069: \u2744\uFE0F 20°F Snow Grains"},
                      LineCase{"80", "60", "\u2068New York, NY\u2069: \U0001F326\uFE0F 60°F Rain Showers"},
                      LineCase{"86", "25", "\u2068New York, NY\u2069: \U0001F328\uFE0F 25°F Snow Showers"},
                      LineCase{"96", "80", "\u2068New York, NY\u2069: \u26C8\uFE0F 80°F Thunderstorm"},
                      LineCase{"4", "1e2", "\u2068New York, NY\u2069: \U0001F321\uFE0F 100°F Weather"},
                      LineCase{"100", "0", "\u2068New York, NY\u2069: \U0001F321\uFE0F 0°F Weather"},
                      LineCase{"-1", "-40", "\u2068New York, NY\u2069: \U0001F321\uFE0F -40°F Weather"},
                      LineCase{"3.0", "72", "\u2068New York, NY\u2069: \u2601\uFE0F 72°F Overcast"}));

struct ZipCase {
  const char* name;
  const char* typed;
  const char* zip;  // the ZIP asked for, or nothing when the text is refused
};

void PrintTo(const ZipCase& zipCase, std::ostream* out) {
  *out << zipCase.name;
}

class WeatherZipTest : public WeatherServiceTest, public ::testing::WithParamInterface<ZipCase> {};

// Setting the store after makeService cannot change the service's shown line, which was read at
// construction.
TEST_P(WeatherZipTest, AcceptsFiveNumericCharactersAndAsksForNothingElse) {
  const ZipCase& zipCase = GetParam();
  makeService();
  store_->setString("weatherDisplayText", "kept");
  service_->update(true, QString::fromUtf8(zipCase.typed));
  // A refused text neither starts the service nor caches a ZIP.
  if (zipCase.zip == nullptr) {
    EXPECT_FALSE(service_->isRunning());
    EXPECT_FALSE(service_->cachedZip());
    // A valid ZIP afterwards: once its refresh is done, it is the only one the servers saw.
    service_->update(true, "10001");
    ASSERT_TRUE(waitForLine(line("\u2068New York, NY\u2069: ☀️ 73°F Clear")));
    // Only the valid ZIP's two requests were logged, so the refused text sent none.
    EXPECT_EQ(targets(), (QStringList{"/us/10001", kNewYorkForecast}));
    return;
  }
  const QString zip = QString::fromUtf8(zipCase.zip);
  EXPECT_TRUE(service_->isRunning());
  EXPECT_EQ(service_->cachedZip(), zip);
  ASSERT_TRUE(waitUntil([&] { return !server_.requests().isEmpty(); }));
  // The ZIP goes into the path percent-encoded, so digits outside ASCII are sent as typed rather
  // than converted.
  EXPECT_EQ(server_.requests().first().target, "/us/" + QUrl::toPercentEncoding(zip));
}

// Accepted: after surrounding whitespace is trimmed, exactly five characters, each with a numeric
// value, in any script. Refused: four or six characters, a letter, a hyphen, an inner space,
// ZIP+4, empty or blank text, and path characters.
INSTANTIATE_TEST_SUITE_P(
    Texts, WeatherZipTest,
    ::testing::Values(ZipCase{"Plain", "10001", "10001"}, ZipCase{"Surrounded", " 10001\n", "10001"},
                      ZipCase{"Tabs", "\t94103 \r\n", "94103"},
                      ZipCase{"ArabicIndicDigits", "\u0661\u0662\u0663\u0664\u0665", "\u0661\u0662\u0663\u0664\u0665"},
                      ZipCase{"FullWidthDigits", "\uFF11\uFF12\uFF13\uFF14\uFF15", "\uFF11\uFF12\uFF13\uFF14\uFF15"},
                      // Numeric by their property though their category is "other letter".
                      ZipCase{"HanNumerals", "\u4E00\u4E8C\u4E09\u56DB\u4E94", "\u4E00\u4E8C\u4E09\u56DB\u4E94"},
                      ZipCase{"HanLetters", "\u4E00\u4E8C\u4E09\u56DB\u6C34", nullptr},
                      ZipCase{"FourDigits", "1000", nullptr}, ZipCase{"SixDigits", "100011", nullptr},
                      ZipCase{"Letter", "1000a", nullptr}, ZipCase{"Hyphen", "10-01", nullptr},
                      ZipCase{"InnerSpace", "10 01", nullptr}, ZipCase{"ZipPlusFour", "10001-1234", nullptr},
                      ZipCase{"Empty", "", nullptr}, ZipCase{"Blank", "   \n", nullptr},
                      ZipCase{"PathCharacters", "1/../", nullptr}),
    [](const ::testing::TestParamInfo<ZipCase>& info) { return std::string(info.param.name); });

TEST_F(WeatherServiceTest, RefusedZipOrSwitchOffStopsWithoutAMessage) {
  makeService();
  service_->update(true, "10001");
  ASSERT_TRUE(waitForLine(line("\u2068New York, NY\u2069: ☀️ 73°F Clear")));
  // Two refused texts with enabled true, then a valid ZIP with enabled false; each must stop the
  // service in the same way.
  for (const auto& [enabled, typed] : {std::pair{true, "1000"}, std::pair{true, "10001-"}, std::pair{false, "10001"}}) {
    // Starts again before each case, so every pass stops a running service.
    service_->update(true, "10001");
    ASSERT_TRUE(service_->isRunning());
    service_->update(enabled, typed);
    EXPECT_FALSE(service_->isRunning()) << typed;
    // Stopping keeps the cached ZIP, shows no message and leaves the line.
    EXPECT_EQ(service_->cachedZip(), "10001");
    EXPECT_FALSE(service_->lastError());
    EXPECT_EQ(service_->displayText(), line("\u2068New York, NY\u2069: ☀️ 73°F Clear"));
  }
}

struct FailureCase {
  const char* name;
  const char* zip;  // 10001 fails at the forecast (its place is cached); 99999 fails at the postal-code lookup
  int status;
  QByteArray body;
  const char* expectedError;
  // True only for the unreachable forecast; that case builds the service against the closed
  // address instead of routing a reply.
  bool forecastUnreachable = false;
};

void PrintTo(const FailureCase& failureCase, std::ostream* out) {
  *out << failureCase.name;
}

class WeatherFailureTest : public WeatherServiceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WeatherFailureTest, KeepsThePreviousLineAndSaysWhy) {
  const FailureCase& failure = GetParam();
  const QString good = line("\u2068New York, NY\u2069: ☀️ 73°F Clear");
  if (failure.forecastUnreachable) {
    // The place is found, then the forecast service cannot be reached.
    store_->setString("weatherDisplayText", good);
    makeService(QUrl(closedAddress()));
  } else {
    makeService();
    service_->update(true, "10001");
    ASSERT_TRUE(waitForLine(good));
    // 10001's place is cached by the good refresh, so its failure has to come from the forecast
    // route; 99999 fails at its lookup.
    const QString path =
        QString::fromUtf8(failure.zip) == "10001" ? QStringLiteral("/v1/forecast") : QStringLiteral("/us/99999");
    server_.route(path, failure.status, failure.body, "application/json");
  }
  service_->update(true, QString::fromUtf8(failure.zip));
  // update asks nothing when 10001 is already running, so refresh forces a fetch in every case.
  service_->refresh(QString::fromUtf8(failure.zip));

  const QString expected = QStringLiteral("Weather unavailable: ") + QString::fromUtf8(failure.expectedError);
  ASSERT_TRUE(waitUntil([&] { return service_->lastError() == expected; }))
      << service_->lastError().value_or("").toStdString();
  EXPECT_EQ(service_->displayText(), good);
  EXPECT_EQ(storedLine(), good);
  // A failure leaves the timer running.
  EXPECT_TRUE(service_->isRunning()) << "a failure does not stop the refreshing";

  if (!failure.forecastUnreachable) {
    // The next good refresh clears the message.
    server_.route("/us/99999", 200, kSanFrancisco, "application/json");
    routeForecast("40", "0");
    service_->refresh(QString::fromUtf8(failure.zip));
    EXPECT_TRUE(waitUntil([&] { return !service_->lastError() && service_->displayText() != good; }));
  }
}

// At the lookup: no place, or coordinates that are not plain finite numbers (a leading space, a
// word, nan, infinities), and a 404 all give "couldn't find that zip code". Missing keys give the
// "missing" message; a wrong JSON type or HTML on a 200 gives the "correct format" one. An error
// status is reported whatever the body. A temperature of 1e19 gives "request failed". 1 << 20
// spaces (1,048,576) push a forecast over its 1 MiB cap.
INSTANTIATE_TEST_SUITE_P(
    Replies, WeatherFailureTest,
    ::testing::Values(
        FailureCase{"EmptyPlaces", "99999", 200, R"({"places":[]})", "couldn't find that zip code"},
        FailureCase{"LatitudeWithLeadingSpace", "99999", 200,
                    R"({"places":[{"place name":"X","state abbreviation":"Y","latitude":" 40.1","longitude":"1"}]})",
                    "couldn't find that zip code"},
        FailureCase{"LongitudeNotANumber", "99999", 200,
                    R"({"places":[{"place name":"X","state abbreviation":"Y","latitude":"40","longitude":"west"}]})",
                    "couldn't find that zip code"},
        FailureCase{"LatitudeNaN", "99999", 200,
                    R"({"places":[{"place name":"X","state abbreviation":"Y","latitude":"nan","longitude":"1"}]})",
                    "couldn't find that zip code"},
        FailureCase{"LongitudeInfinite", "99999", 200,
                    R"({"places":[{"place name":"X","state abbreviation":"Y","latitude":"40","longitude":"-inf"}]})",
                    "couldn't find that zip code"},
        FailureCase{"LatitudeInfinity", "99999", 200,
                    R"({"places":[{"place name":"X","state abbreviation":"Y","latitude":"Infinity","longitude":"1"}]})",
                    "couldn't find that zip code"},
        // The postal-code service's answer to a code it does not know.
        FailureCase{"UnknownZipNotFound", "99999", 404, "{}", "couldn't find that zip code"},
        FailureCase{"EmptyObject", "99999", 200, "{}", "The data couldn't be read because it is missing."},
        FailureCase{"PlaceKeyMissing", "99999", 200,
                    R"({"places":[{"place name":"X","latitude":"40","longitude":"1"}]})",
                    "The data couldn't be read because it is missing."},
        FailureCase{"LatitudeAsNumber", "99999", 200,
                    R"({"places":[{"place name":"X","state abbreviation":"Y","latitude":40,"longitude":"1"}]})",
                    "The data couldn't be read because it isn't in the correct format."},
        FailureCase{"HtmlErrorPage", "99999", 503, "<html><body>Service Unavailable</body></html>",
                    "the server answered with HTTP status 503"},
        FailureCase{"HtmlPageWithSuccess", "99999", 200, "<html><body>Service Unavailable</body></html>",
                    "The data couldn't be read because it isn't in the correct format."},
        FailureCase{"ForecastOnAnErrorStatus", "10001", 500, forecast("72", "0"),
                    "the server answered with HTTP status 500"},
        FailureCase{"ForecastWithoutCurrent", "10001", 200, R"({"latitude":40})",
                    "The data couldn't be read because it is missing."},
        FailureCase{"ForecastTemperatureAsText", "10001", 200, forecast("\"72\"", "0"),
                    "The data couldn't be read because it isn't in the correct format."},
        FailureCase{"ForecastCodeWithFraction", "10001", 200, forecast("72", "3.5"),
                    "The data couldn't be read because it isn't in the correct format."},
        FailureCase{"ForecastTemperatureBeyondWholeNumbers", "10001", 200, forecast("1e19", "0"), "request failed"},
        FailureCase{"ForecastAboveTheSizeCap", "10001", 200, forecast("72", "0") + QByteArray((1 << 20), ' '),
                    "response too large"},
        FailureCase{"ForecastUnreachable", "10001", 0, {}, "Connection refused", true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A forecast server that sends without end and without a length: the request stops as soon as it passes the
// weather's 1 MiB, having taken in little more and held little more than it, and says so.
TEST_F(WeatherServiceTest, AnEndlessForecastStopsAtItsCap) {
  // 1 << 20 bytes = 1 MiB, the forecast's size cap.
  constexpr qint64 kCap = 1LL << 20;
  vidlark::test::HttpTestServerThread endless;
  HttpTestServer::Response response;
  response.contentType = "application/json";
  response.body = forecast("72", "0");
  // 1 << 30 bytes, 1024 times the cap, so only an early stop can meet the bounds below.
  response.streamedBytes = 1LL << 30;
  endless.route("/v1/forecast", response);
  // A first request loads what every later one shares (the network and certificate code).
  makeService();
  service_->refresh("10001");
  ASSERT_TRUE(waitUntil([&] { return !service_->displayText().isEmpty() && !service_->lastError(); }));
  // The new service still looks the ZIP up on server_, but sends its forecast request to the
  // endless server.
  makeService(endless.url(""));
  vidlark::test::PeakMemory::reset();
  const qint64 residentBefore = vidlark::test::PeakMemory::residentBytes();
  service_->refresh("10001");
  ASSERT_TRUE(waitUntil(
      [&] { return service_->lastError() == QStringLiteral("Weather unavailable: response too large"); }, 30s))
      << service_->lastError().value_or("").toStdString();
  // Peak memory may grow by at most the cap plus 8 MiB of slack over what was resident before the
  // endless request.
  EXPECT_LT(vidlark::test::PeakMemory::peakBytes() - residentBefore, kCap + (8LL << 20));
  // The server may have sent at most the cap plus 1 MiB plus the system's socket buffers, so
  // reading stopped soon after the cap.
  EXPECT_LT(endless.bytesStreamed(), kCap + (1LL << 20) + HttpTestServer::systemBufferBytes());
}

// Infinity and NaN have no whole number. 9.3e18 gets no line while -9.2e18 is printed in full
// digits, which pins the bound between those two magnitudes.
TEST(WeatherServiceTextTest, TemperaturesWithoutAWholeNumberHaveNoLine) {
  EXPECT_FALSE(WeatherService::weatherLine("X", 0, std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(WeatherService::weatherLine("X", 0, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(WeatherService::weatherLine("X", 0, 9.3e18));
  EXPECT_EQ(WeatherService::weatherLine("X", 0, -9.2e18), line("\u2068X\u2069: ☀️ -9200000000000000000°F Clear"));
}

// Each coordinate is printed with the fewest digits that read back as the same double, so 0.1 +
// 0.2 keeps all seventeen. Whole numbers gain ".0", and 0.00001 is written out in full rather than
// as an exponent.
TEST(WeatherServiceTextTest, CoordinatesAreShortestRoundTripDecimals) {
  EXPECT_EQ(WeatherService::coordinateText(40), "40.0");
  EXPECT_EQ(WeatherService::coordinateText(-74), "-74.0");
  EXPECT_EQ(WeatherService::coordinateText(40.7128), "40.7128");
  EXPECT_EQ(WeatherService::coordinateText(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(WeatherService::coordinateText(0.00001), "0.00001");
}

}  // namespace
}  // namespace vidlark::lowerthird
