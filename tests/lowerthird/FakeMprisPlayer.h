#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace vidlark::lowerthird::test {

// A media player on a test bus: owns a bus name on a connection of its own and, unless told otherwise, exports the
// MPRIS player object with a playback status and a track.
class FakeMprisPlayer {
 public:
  enum class Behaviour {
    answers,       // answers property reads
    noObject,      // owns the name but exports nothing
    neverAnswers,  // exports the object but never replies
  };

  struct Track {
    QString playbackStatus = QStringLiteral("Playing");
    QString title;
    QStringList artists;
  };

  FakeMprisPlayer(const QString& busAddress, const QString& busName, Track track,
                  Behaviour behaviour = Behaviour::answers);
  ~FakeMprisPlayer();
  FakeMprisPlayer(const FakeMprisPlayer&) = delete;
  FakeMprisPlayer& operator=(const FakeMprisPlayer&) = delete;

  void setTrack(Track track);
  int propertyReads() const;

 private:
  class PlayerObject;

  QString connectionName_;
  std::unique_ptr<PlayerObject> object_;
};

}  // namespace vidlark::lowerthird::test
