#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace vidlark::lowerthird {

// Reads the track that a media player on the session bus is playing, through the players' MPRIS interface. Two
// player slots are asked in order; a bus name with an ".instanceN" suffix counts as its slot's player. Only names
// that already have an owner are asked (nothing is started), each call with its own time limit.
class MprisTrackReader : public QObject {
  Q_OBJECT

 public:
  static constexpr std::array<const char*, 2> kPlayerSlots{"org.mpris.MediaPlayer2.spotify",
                                                           "org.mpris.MediaPlayer2.rhythmbox"};

  using Callback = std::function<void(const QString& line)>;

  explicit MprisTrackReader(QDBusConnection bus, std::chrono::milliseconds callTimeout = std::chrono::seconds(2),
                            QObject* parent = nullptr);

  // Calls back once, on this object's thread, with the line of the first slot whose player plays a track with a
  // title, or the empty text when none does (or the bus cannot be asked).
  void currentTrackText(Callback done);

  // The bus names of running players, in the order they are asked.
  static QStringList playerNamesInOrder(const QStringList& ownedNames);
  // The line for one player's playback status and metadata, or nothing when it does not play a titled track.
  static std::optional<QString> lineForPlayer(const QString& playbackStatus, const QVariantMap& metadata);
  // "🎵 title — artist", without the dash when the artist is empty, title and artist each isolated (each keeps its
  // own direction), cut to TextLimits::title.
  static QString trackLine(const QString& title, const QString& artist);

 private:
  void askNext(QStringList names, Callback done);

  QDBusConnection bus_;
  std::chrono::milliseconds callTimeout_;
};

}  // namespace vidlark::lowerthird
