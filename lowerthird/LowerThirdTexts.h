#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The lower-third bar's user-visible texts, kept together so they can be read and checked as one table.
namespace vidlark::lowerthird::texts {

// Fetching from outside sources.
inline constexpr std::string_view kInvalidURL = "invalid URL";
inline constexpr std::string_view kResponseTooLarge = "response too large";
inline constexpr std::string_view kRequestTimedOut = "request timed out";

// Reading JSON replies.
inline constexpr std::string_view kJsonNotInCorrectFormat =
    "The data couldn't be read because it isn't in the correct format.";
inline constexpr std::string_view kJsonValueMissing = "The data couldn't be read because it is missing.";

// Weather.
inline constexpr std::string_view kWeatherUnavailablePrefix = "Weather unavailable: ";
inline constexpr std::string_view kWeatherInvalidZip = "couldn't find that zip code";
inline constexpr std::string_view kWeatherRequestFailed = "request failed";
inline constexpr std::string_view kPlaceSeparator = ", ";
inline constexpr std::string_view kWeatherLabelSeparator = ": ";
inline constexpr std::string_view kFahrenheitSuffix = "°F ";

struct WeatherCondition {
  std::array<int, 3> codes;
  std::size_t codeCount;
  std::string_view emoji;
  std::string_view description;
};

// WMO weather interpretation codes. Every emoji but the one for code 2 carries the emoji variation selector.
inline constexpr std::array<WeatherCondition, 14> kWeatherConditions{{
    {{0, 0, 0}, 1, "\u2600\uFE0F", "Clear"},
    {{1, 0, 0}, 1, "\U0001F324\uFE0F", "Mostly Clear"},
    {{2, 0, 0}, 1, "\u26C5", "Partly Cloudy"},
    {{3, 0, 0}, 1, "\u2601\uFE0F", "Overcast"},
    {{45, 48, 0}, 2, "\U0001F32B\uFE0F", "Fog"},
    {{51, 53, 55}, 3, "\U0001F326\uFE0F", "Drizzle"},
    {{56, 57, 0}, 2, "\U0001F327\uFE0F", "Freezing Drizzle"},
    {{61, 63, 65}, 3, "\U0001F327\uFE0F", "Rain"},
    {{66, 67, 0}, 2, "\U0001F327\uFE0F", "Freezing Rain"},
    {{71, 73, 75}, 3, "\u2744\uFE0F", "Snow"},
    {{77, 0, 0}, 1, "\u2744\uFE0F", "Snow Grains"},
    {{80, 81, 82}, 3, "\U0001F326\uFE0F", "Rain Showers"},
    {{85, 86, 0}, 2, "\U0001F328\uFE0F", "Snow Showers"},
    {{95, 96, 99}, 3, "\u26C8\uFE0F", "Thunderstorm"},
}};
inline constexpr WeatherCondition kUnknownWeather{{0, 0, 0}, 0, "\U0001F321\uFE0F", "Weather"};

// Now playing.
inline constexpr std::string_view kNowPlayingPrefix = "\U0001F3B5 ";
inline constexpr std::string_view kNowPlayingArtistSeparator = " \u2014 ";

// Feeds.
inline constexpr std::string_view kFeedUnavailablePrefix = "Feed unavailable: ";
inline constexpr std::string_view kFeedParseFailed = "couldn't read that feed";
inline constexpr std::string_view kFeedNoHeadlines = "feed has no headlines";

// Repeats scrolling bar text and joins feed headlines: three spaces, a bullet, three spaces.
inline constexpr std::string_view kMarqueeSeparator = "   \u2022   ";

}  // namespace vidlark::lowerthird::texts
