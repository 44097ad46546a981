/*
 * Turns the player's published values (length, volume, error, playing flag, camera-box fraction)
 * into the texts and symbol names the video panel shows. Each function stands alone and keeps no
 * state.
 */
#include "mainwindow/VideoTransportText.h"

#include <cmath>

#include "mainwindow/FormatElapsed.h"
#include "mainwindow/MainWindowTexts.h"

namespace vidlark::mainwindow {

qint64 roundedSeconds(double seconds) {
  // NaN and infinity read as 0 seconds instead of going through llround.
  if (!std::isfinite(seconds)) {
    return 0;
  }
  return static_cast<qint64>(std::llround(seconds));
}

QString videoTitleChipText(const QString& displayName, double duration) {
  // The negated test sends NaN, zero and negative lengths alike to the bare name.
  if (!(duration > 0)) {
    return displayName;
  }
  return displayName + QStringLiteral("  \u00b7  ") + formatElapsed(roundedSeconds(duration));
}

QString volumeSymbolName(double volume) {
  if (volume <= 0.001) {
    return QStringLiteral("speaker.slash.fill");
  }
  return volume < 0.5 ? QStringLiteral("speaker.wave.1.fill") : QStringLiteral("speaker.wave.2.fill");
}

TransportStatus transportStatus(const std::optional<QString>& lastError, bool isPlaying) {
  if (lastError) {
    return {TransportStatus::Kind::error, *lastError};
  }
  if (isPlaying) {
    return {TransportStatus::Kind::playing, MainWindowTexts::playingVideoOut()};
  }
  return {};
}

QString playPauseSymbolName(bool isPlaying) {
  return isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString playPauseToolTip(bool isPlaying) {
  return isPlaying ? MainWindowTexts::pause() : MainWindowTexts::playVideo();
}

QString cameraBoxSizeText(double fraction) {
  // Truncates rather than rounds: 0.256 gives 25.6, shown as "25%".
  return QString::number(static_cast<long long>(std::trunc(fraction * 100))) + QLatin1Char('%');
}

}  // namespace vidlark::mainwindow
