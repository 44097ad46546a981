/*
 * Holds every user-visible string of the lower-third feature as constexpr UTF-8 string views,
 * grouped by where each appears, plus two lookup tables: weather conditions keyed by WMO code, and
 * the seven quick colour swatches. Nothing here is a QString. Callers turn a view into one with
 * QString::fromUtf8 and its size, as style::text and the feed service's local text helper do. This
 * matters because many entries hold non-ASCII characters such as dashes, bullets, ellipses and
 * emoji. Texts that end in a space or in ": " are prefixes or separators that have more text
 * joined after them.
 */
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The lower-third bar's user-visible texts, kept together so they can be read and checked as one table.
namespace vidlark::lowerthird::texts {

// Fetching from outside sources.
inline constexpr std::string_view kInvalidURL = "invalid URL";
// These are short lower-case reasons, not sentences. The feed service places its failure text
// after kFeedUnavailablePrefix, which ends in ": ".
inline constexpr std::string_view kResponseTooLarge = "response too large";
inline constexpr std::string_view kRequestTimedOut = "request timed out";
inline constexpr std::string_view kInsecureRedirect = "Insecure redirect";
// The status prefix below ends in a space, so appending a code such as 503 reads as one phrase.
inline constexpr std::string_view kTooManyRedirects = "Too many redirects";
// An answer outside 2xx: these words, then the status code.
inline constexpr std::string_view kHTTPStatusPrefix = "the server answered with HTTP status ";

// Reading JSON replies.
inline constexpr std::string_view kJsonNotInCorrectFormat =
    "The data couldn't be read because it isn't in the correct format.";
// Both JSON texts are whole sentences, unlike the lower-case fetch reasons above.
inline constexpr std::string_view kJsonValueMissing = "The data couldn't be read because it is missing.";

// Weather.
inline constexpr std::string_view kWeatherUnavailablePrefix = "Weather unavailable: ";
// Reasons that follow kWeatherUnavailablePrefix, which already ends in ": ", so a full message is
// that prefix followed by one of these.
inline constexpr std::string_view kWeatherInvalidZip = "couldn't find that zip code";
inline constexpr std::string_view kWeatherRequestFailed = "request failed";
// Both separators include their trailing space, so parts are joined with no further padding.
inline constexpr std::string_view kPlaceSeparator = ", ";
inline constexpr std::string_view kWeatherLabelSeparator = ": ";
// The degree sign makes this non-ASCII, so it must go through fromUtf8. The trailing space keeps
// whatever is appended next apart from the unit.
inline constexpr std::string_view kFahrenheitSuffix = "°F ";

// One row of the weather table: up to three WMO codes that share one emoji and one description.
struct WeatherCondition {
  std::array<int, 3> codes;
  // How many entries of codes are real; slots at or past codeCount are padding zeros, not code 0.
  // Fog's {45, 48, 0} with a count of 2 covers 45 and 48 only, whereas a lookup that read all
  // three slots would find a 0 in many rows.
  std::size_t codeCount;
  std::string_view emoji;
  // Stored apart from the emoji, so either can be used without the other.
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
// The fallback for a code found in no row. Its count of 0 makes every slot padding, so it matches
// no code, not even 0.
inline constexpr WeatherCondition kUnknownWeather{{0, 0, 0}, 0, "\U0001F321\uFE0F", "Weather"};

// Now playing.
inline constexpr std::string_view kNowPlayingPrefix = "\U0001F3B5 ";
// An em dash with a space on each side. MprisTrackReader::trackLine puts it between title and
// artist only when there is an artist.
inline constexpr std::string_view kNowPlayingArtistSeparator = " \u2014 ";

// Feeds.
inline constexpr std::string_view kFeedUnavailablePrefix = "Feed unavailable: ";
// Reasons joined after kFeedUnavailablePrefix: RSSFeedService::description picks this one for a
// failed parse and the next one for a feed without titles.
inline constexpr std::string_view kFeedParseFailed = "couldn't read that feed";
inline constexpr std::string_view kFeedNoHeadlines = "feed has no headlines";

// Repeats scrolling bar text and joins feed headlines: three spaces, a bullet, three spaces.
inline constexpr std::string_view kMarqueeSeparator = "   \u2022   ";

// The bar preview.
inline constexpr std::string_view kPreviewPlaceholder = "Lower-third text appears here";
// Shown in place of a moving preview while the freeze setting described by kFreezeToggle is on.
inline constexpr std::string_view kPreviewPaused = "Live Preview Paused To Save CPU";

// The Lower Third Design window.
inline constexpr std::string_view kSectionLivePreview = "Live Preview";
inline constexpr std::string_view kSectionContent = "Content";
inline constexpr std::string_view kSectionScrolling = "Scrolling";
inline constexpr std::string_view kSectionVideoCall = "Video Call Compatibility";
// Each mode toggle ends in "instead of typed text": while that mode is on, its output replaces the
// typed bar text.
inline constexpr std::string_view kNowPlayingToggle = "Show currently playing song instead of typed text";
inline constexpr std::string_view kWeatherToggle = "Show weather instead of typed text";
inline constexpr std::string_view kZipPlaceholder = "Zip Code";
inline constexpr std::string_view kRefreshNow = "Refresh Now";
// The feed toggle's help says the ticker always scrolls, which the scrolling texts below repeat in
// kAlwaysScrollHelpFeed and kScrollCaptionFeed.
inline constexpr std::string_view kFeedToggle = "Show an RSS feed ticker instead of typed text";
inline constexpr std::string_view kFeedToggleHelp =
    "Scrolls headlines from the feed below across the bar, news-ticker style \u2014 always scrolling, regardless of "
    "the Allow Any Text to Scroll setting. Only one feed for now.";
inline constexpr std::string_view kFeedPlaceholder = "Feed URL (RSS or Atom)";
inline constexpr std::string_view kVideoTitleToggle = "Show the playing video's title instead of typed text";
inline constexpr std::string_view kVideoTitleToggleHelp =
    "When you're playing a video out through Vidlark, the bar shows that video's name automatically. Rename a video "
    "in the sidebar to change what appears here. Falls back to your typed text whenever no video is playing.";
// A prefix for the playing video's name, which follows right after the space.
inline constexpr std::string_view kNowShowingPrefix = "Now showing: ";
inline constexpr std::string_view kNoVideoPlaying =
    "No video playing \u2014 the bar shows your typed text until one starts.";
inline constexpr std::string_view kSpeed = "Speed";
// Appended to the speed value with its leading space, so a speed of 40 reads "40 pt/s".
inline constexpr std::string_view kSpeedUnit = " pt/s";
inline constexpr std::string_view kAlwaysScrollToggle = "Allow Any Text to Scroll";
// The help for the always-scroll toggle when feed mode is on; kAlwaysScrollHelp below is the
// general one.
inline constexpr std::string_view kAlwaysScrollHelpFeed = "The RSS ticker always scrolls regardless of this setting.";
inline constexpr std::string_view kAlwaysScrollHelp =
    "Normally short text that already fits the bar just sits still, and only overflowing text scrolls. Turn this on "
    "to make the text scroll continuously no matter how short it is, at the same speed set above.";
// Three captions for the scrolling section: one for feed mode, one for Allow Any Text to Scroll
// on, and one for the default, where only overflowing text moves.
inline constexpr std::string_view kScrollCaptionFeed = "The RSS ticker always scrolls, regardless of this setting.";
inline constexpr std::string_view kScrollCaptionAlways =
    "Text scrolls continuously regardless of length, at the speed set above.";
inline constexpr std::string_view kScrollCaptionNormal =
    "Only kicks in when the text is too long to fit the bar \u2014 short text stays put.";
// Pairs with kPreviewPaused, the message shown once this toggle freezes the preview.
inline constexpr std::string_view kFreezeToggle = "Freeze Scrolling Preview to Save CPU";
inline constexpr std::string_view kFreezeHelp =
    "A continuously scrolling preview (here and in the main window) is the most CPU-hungry animation in the app. "
    "Turning this on freezes it to a plain message \u2014 whatever's actually sent to Zoom/Meet keeps scrolling "
    "normally either way.";
// The toggle, help and caption here all describe one setting that lifts the bar off the bottom
// edge.
inline constexpr std::string_view kSafeAreaToggle = "Adjust Bottom Bar for Google Meet Calls";
inline constexpr std::string_view kSafeAreaHelp =
    "Google Meet can crop or zoom the incoming camera feed, which clips the bar when it sits flush against the very "
    "bottom edge. Turning this on lifts the bar up slightly to keep it fully visible in Meet. Leave it off for apps "
    "like Zoom, which don't need the extra gap.";
inline constexpr std::string_view kSafeAreaCaption =
    "Google Meet sometimes crops or zooms your camera feed, which can cut off the bottom of the bar. Turn this on "
    "only when using Google Meet \u2014 apps like Zoom display the bar fine without it.";

// The main window's Lower Third Bar group.
inline constexpr std::string_view kShowBar = "Show lower-third bar";
inline constexpr std::string_view kQuickBarColor = "Quick Bar Color";
inline constexpr std::string_view kQuickTextColor = "Quick Text Color";
// Ends in a single ellipsis character, not three dots; kManagePresets does the same.
inline constexpr std::string_view kDesignButtonHelp = "Lower Third Design\u2026";
// Ends in a space, so an alignment name goes straight after it.
inline constexpr std::string_view kAlignPrefix = "Align ";
inline constexpr std::string_view kTransparency = "Transparency";
inline constexpr std::string_view kTransparencyHelp =
    "How see-through the bar's background is \u2014 quick to nudge mid-show without opening the design panel.";
// Placeholders for the bar's text field, one per mode plus the typed-text default. kTextOverride
// below names the action that turns these modes off.
inline constexpr std::string_view kPlaceholderFeedMode = "RSS Feed mode is on";
inline constexpr std::string_view kPlaceholderNowPlayingMode = "Now Playing mode is on";
inline constexpr std::string_view kPlaceholderWeatherMode = "Weather mode is on";
inline constexpr std::string_view kPlaceholderTyped = "Text shown in the bar";
inline constexpr std::string_view kInsertEmoji = "Insert Emoji";
inline constexpr std::string_view kTextOverride = "Text Override";
inline constexpr std::string_view kTextOverrideHelp =
    "Turn off Weather/Now Playing/RSS Feed mode so you can type text again";
// Same words as kPresetsTitle, but a separate constant, so the menu help and the sheet title can
// change independently.
inline constexpr std::string_view kPresetsHelp = "Lower Third Presets";
inline constexpr std::string_view kNoPresetsYet = "No presets yet";
inline constexpr std::string_view kSaveCurrentTextAsPreset = "Save Current Text as Preset";
inline constexpr std::string_view kManagePresets = "Manage Presets\u2026";

// The presets sheet.
inline constexpr std::string_view kPresetsTitle = "Lower Third Presets";
// Texts of LowerThirdPresetsSheet: each row's remove button, the new-text field's placeholder, and
// the Add and Done buttons.
inline constexpr std::string_view kRemovePreset = "Remove Preset";
inline constexpr std::string_view kNewPresetPlaceholder = "New preset text";
inline constexpr std::string_view kAdd = "Add";
inline constexpr std::string_view kDone = "Done";

// name is the swatch's label. hex is six hex digits in RRGGBB order with no leading '#', so code
// that builds a colour from it must add the '#' or parse it as plain hex.
struct ColorSwatch {
  std::string_view name;
  std::string_view hex;
};

// The seven quick colours, in the order their swatches stand.
inline constexpr std::array<ColorSwatch, 7> kQuickColorSwatches{{
    {"Red", "D32F2F"},
    {"Blue", "1565C0"},
    {"Green", "2E7D32"},
    {"Gold", "FFD100"},
    {"White", "FFFFFF"},
    {"Black", "000000"},
    {"Gray", "757575"},
}};

}  // namespace vidlark::lowerthird::texts
