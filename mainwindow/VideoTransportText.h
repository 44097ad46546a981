#pragma once

#include <QString>

#include <optional>

namespace vidlark::mainwindow {

// Whole seconds for the panel's times: halves away from zero.
qint64 roundedSeconds(double seconds);

// The title chip: the item's name, and "  ·  " with its length once the length is known.
QString videoTitleChipText(const QString& displayName, double duration);

// The speaker beside the volume slider: slashed at 0.001 and below, one wave below 0.5, else two.
QString volumeSymbolName(double volume);

// The transport card's status line: the player's error whenever there is one, else the playing line while playing,
// else nothing.
struct TransportStatus {
  enum class Kind { none, error, playing };
  Kind kind = Kind::none;
  QString text;

  friend bool operator==(const TransportStatus&, const TransportStatus&) = default;
};
TransportStatus transportStatus(const std::optional<QString>& lastError, bool isPlaying);

// The play/pause button's symbol and tool tip.
QString playPauseSymbolName(bool isPlaying);
QString playPauseToolTip(bool isPlaying);

// The camera-box size label: the whole-number part of fraction x 100 and "%".
QString cameraBoxSizeText(double fraction);

}  // namespace vidlark::mainwindow
