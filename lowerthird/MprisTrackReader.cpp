/*
 * Finds the track a media player is playing through a chain of asynchronous D-Bus calls. ListNames
 * goes to the bus daemon, and playerNamesInOrder keeps and orders the slot names. Then askNext
 * sends Properties.GetAll for the Player interface to one name at a time, stopping at the first
 * playing, titled track. Each watcher's finished slot starts the next step and carries the
 * remaining names and the callback by value, so the object keeps no per-request state. Every
 * watcher is a child of this object and every connection uses it as context, so destroying the
 * reader drops any pending step along with its callback.
 */
#include "lowerthird/MprisTrackReader.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>

#include "lowerthird/IsolatedText.h"
#include "lowerthird/LowerThirdTexts.h"
#include "settings/TextLimits.h"

namespace vidlark::lowerthird {

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Whether a bus name is the slot's own name or the slot's name with an ".instanceN" suffix.
int instanceRank(const QString& name, const QString& slot) {
  if (name == slot) {
    return 0;
  }
  const QString prefix = slot + QStringLiteral(".instance");
  // The length check rejects a bare ".instance". std::all_of on an empty suffix is true, so
  // without this check a name with no digits would rank 1.
  if (!name.startsWith(prefix) || name.size() == prefix.size()) {
    return -1;
  }
  const QStringView suffix = QStringView(name).mid(prefix.size());
  const bool digits = std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  return digits ? 1 : -1;
}

QVariantMap toMap(const QVariant& value) {
  // Metadata comes off the bus as an a{sv} QDBusArgument, which needs qdbus_cast. A variant that
  // already holds a map converts directly. Any other value gives an empty map, so the title is
  // missing and the player counts as not playing.
  if (value.canConvert<QDBusArgument>()) {
    return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
  }
  return value.toMap();
}

// xesam:artist is a list of names; a bare string is accepted too, as some players send one.
QString artistText(const QVariant& value) {
  QStringList names;
  if (value.canConvert<QDBusArgument>()) {
    const QDBusArgument argument = value.value<QDBusArgument>();
    // Only a string array is read; any other marshalled type leaves names empty, and the line gets
    // no artist.
    if (argument.currentSignature() == QLatin1String("as")) {
      names = qdbus_cast<QStringList>(argument);
    }
  } else if (value.metaType() == QMetaType::fromType<QStringList>()) {
    names = value.toStringList();
  } else if (value.metaType() == QMetaType::fromType<QString>()) {
    names = QStringList{value.toString()};
  }
  // Empty names are dropped before joining, so {"", "A", "B"} gives "A, B" rather than ", A, B".
  names.removeAll(QString());
  return names.join(QStringLiteral(", "));
}

QString stringOf(const QVariant& value) {
  // Anything other than a QString, including a missing key, gives the empty text, which
  // lineForPlayer treats as no status or no title.
  return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
}

}  // namespace

MprisTrackReader::MprisTrackReader(QDBusConnection bus, std::chrono::milliseconds callTimeout, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), callTimeout_(callTimeout) {}

// The outer loop keeps kPlayerSlots order. Within a slot the exact name comes first, then its
// instances sorted as strings, so ".instance10" is asked before ".instance9". Names that match no
// slot, such as unique names like ":1.42", are dropped.
QStringList MprisTrackReader::playerNamesInOrder(const QStringList& ownedNames) {
  QStringList ordered;
  for (const char* slotName : kPlayerSlots) {
    const QString slot = QString::fromLatin1(slotName);
    QStringList exact;
    QStringList instances;
    for (const QString& name : ownedNames) {
      const int rank = instanceRank(name, slot);
      if (rank == 0) {
        exact.append(name);
      } else if (rank == 1) {
        instances.append(name);
      }
    }
    instances.sort();
    ordered += exact;
    ordered += instances;
  }
  return ordered;
}

QString MprisTrackReader::trackLine(const QString& title, const QString& artist) {
  QString line = QString::fromUtf8(texts::kNowPlayingPrefix) + isolatedText(title);
  if (!artist.isEmpty()) {
    line += QString::fromUtf8(texts::kNowPlayingArtistSeparator) + isolatedText(artist);
  }
  return cutToLimit(line, TextLimits::title);
}

std::optional<QString> MprisTrackReader::lineForPlayer(const QString& playbackStatus, const QVariantMap& metadata) {
  // Only the exact status "Playing" counts; a paused or stopped player yields nothing, and askNext
  // moves on to the next name.
  if (playbackStatus != QLatin1String("Playing")) {
    return std::nullopt;
  }
  // Title and artist come from their own fields, so a "||" or a dash inside a title stays part of it.
  const QString title = stringOf(metadata.value(QStringLiteral("xesam:title")));
  if (title.isEmpty()) {
    return std::nullopt;
  }
  return trackLine(title, artistText(metadata.value(QStringLiteral("xesam:artist"))));
}

void MprisTrackReader::currentTrackText(Callback done) {
  QDBusMessage listNames =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
  // Even without a bus the answer is queued rather than called directly, so done never runs inside
  // currentTrackText itself.
  if (!bus_.isConnected()) {
    QMetaObject::invokeMethod(
        this, [done] { done(QString()); }, Qt::QueuedConnection);
    return;
  }
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(listNames, static_cast<int>(callTimeout_.count())), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, done] {
    // deleteLater, because the watcher is still emitting finished at this point.
    watcher->deleteLater();
    const QDBusPendingReply<QStringList> reply = *watcher;
    if (reply.isError()) {
      done(QString());
      return;
    }
    askNext(playerNamesInOrder(reply.value()), done);
  });
}

void MprisTrackReader::askNext(QStringList names, Callback done) {
  if (names.isEmpty()) {
    done(QString());
    return;
  }
  const QString name = names.takeFirst();
  QDBusMessage getAll =
      QDBusMessage::createMethodCall(name, kObjectPath, kPropertiesInterface, QStringLiteral("GetAll"));
  getAll << kPlayerInterface;
  // Names come from ListNames, but one may lose its owner before this call. With auto-start off
  // the call fails instead of asking the bus to launch a service.
  getAll.setAutoStartService(false);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(getAll, static_cast<int>(callTimeout_.count())), this);
  // names was captured after takeFirst, so each step asks one name fewer; an empty list ends the
  // chain with the empty text.
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, names, done] {
    watcher->deleteLater();
    const QDBusPendingReply<QVariantMap> reply = *watcher;
    // A player that fails, has no such object or does not answer in time counts as not playing.
    if (!reply.isError()) {
      const QVariantMap properties = reply.value();
      const std::optional<QString> line = lineForPlayer(stringOf(properties.value(QStringLiteral("PlaybackStatus"))),
                                                        toMap(properties.value(QStringLiteral("Metadata"))));
      if (line) {
        done(*line);
        return;
      }
    }
    // Reached on an error, a timeout or a player that is not playing a titled track, so one bad
    // player never stops the search.
    askNext(names, done);
  });
}

}  // namespace vidlark::lowerthird
