/*
 * Stands in for a media player on a test bus. The constructor opens a named connection of its own,
 * claims the bus name, and exports a virtual object at the MPRIS path unless the behaviour is
 * noObject. The object answers only GetAll for the player interface and counts every such request.
 * setTrack and propertyReads reach into that object, so a new track shows on the next read. The
 * destructor unregisters the path and drops the connection by its name.
 */
#include "tests/lowerthird/FakeMprisPlayer.h"

#include <QDBusMessage>
#include <QVariantMap>

#include <stdexcept>

namespace vidlark::lowerthird::test {

class FakeMprisPlayer::PlayerObject final : public QDBusVirtualObject {
 public:
  PlayerObject(Track track, Behaviour behaviour) : track_(std::move(track)), behaviour_(behaviour) {}

  QString introspect(const QString&) const override { return {}; }

  // Returning false for every other message leaves it unhandled by this object.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
        message.member() != QLatin1String("GetAll") ||
        message.arguments().value(0).toString() != QLatin1String("org.mpris.MediaPlayer2.Player")) {
      return false;
    }
    // Counted before the behaviour check, so reads the player never answers still count.
    ++reads_;
    if (behaviour_ == Behaviour::neverAnswers) {
      return true;  // taken, and left without a reply
    }
    QVariantMap metadata{{QStringLiteral("xesam:title"), track_.title},
                         {QStringLiteral("xesam:artist"), track_.artists},
                         {QStringLiteral("mpris:trackid"), QStringLiteral("/org/mpris/MediaPlayer2/Track/1")}};
    QVariantMap properties{{QStringLiteral("PlaybackStatus"), track_.playbackStatus},
                           {QStringLiteral("Metadata"), metadata},
                           {QStringLiteral("Volume"), 1.0}};
    connection.send(message.createReply(QVariant::fromValue(properties)));
    return true;
  }

  Track track_;
  Behaviour behaviour_;
  int reads_ = 0;
};

// The connection name is built from the bus name, so each fake player gets its own connection.
FakeMprisPlayer::FakeMprisPlayer(const QString& busAddress, const QString& busName, Track track, Behaviour behaviour)
    : connectionName_(QStringLiteral("fake-player-") + busName),
      object_(std::make_unique<PlayerObject>(std::move(track), behaviour)) {
  QDBusConnection connection = QDBusConnection::connectToBus(busAddress, connectionName_);
  if (!connection.isConnected() || !connection.registerService(busName)) {
    throw std::runtime_error("FakeMprisPlayer: cannot own " + busName.toStdString());
  }
  // With noObject the name is owned but nothing answers at the player path.
  if (behaviour != Behaviour::noObject &&
      !connection.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), object_.get())) {
    throw std::runtime_error("FakeMprisPlayer: cannot export the player object");
  }
}

FakeMprisPlayer::~FakeMprisPlayer() {
  QDBusConnection connection(connectionName_);
  connection.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
  QDBusConnection::disconnectFromBus(connectionName_);
}

void FakeMprisPlayer::setTrack(Track track) {
  object_->track_ = std::move(track);
}

int FakeMprisPlayer::propertyReads() const {
  return object_->reads_;
}

}  // namespace vidlark::lowerthird::test
