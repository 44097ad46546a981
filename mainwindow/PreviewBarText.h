#pragma once

#include <QString>

namespace vidlark::mainwindow {

// The sources of the bar text, as the window holds them.
struct BarTextSources {
  bool videoTitleEnabled = false;
  QString videoTitleText;
  bool rssFeedEnabled = false;
  QString rssFeedText;
  bool nowPlayingEnabled = false;
  QString nowPlayingText;
  bool weatherEnabled = false;
  QString weatherText;
  QString lowerThirdText;
};

// The renderer's order: the video title (only when not empty), then the feed, now playing and weather texts of
// the modes that are on, whatever they hold, then the typed text.
inline QString previewBarText(const BarTextSources& s) {
  if (s.videoTitleEnabled && !s.videoTitleText.isEmpty()) {
    return s.videoTitleText;
  }
  if (s.rssFeedEnabled) {
    return s.rssFeedText;
  }
  if (s.nowPlayingEnabled) {
    return s.nowPlayingText;
  }
  if (s.weatherEnabled) {
    return s.weatherText;
  }
  return s.lowerThirdText;
}

}  // namespace vidlark::mainwindow
