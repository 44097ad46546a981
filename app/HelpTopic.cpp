/*
 * Builds the help topics once from a fixed table plus compiled-in resource files, then filters
 * them or picks one. load() makes each table row a topic whose body is read from ":/help/<id>.md".
 * all() keeps that list in a function-local static, so the files are read on first use only.
 * filtered() and selected() work on any list, by default the cached one.
 */
#include "app/HelpTopic.h"

#include <QFile>

namespace vidlark {
namespace {

QString bodyOf(const QString& id) {
  QFile file(QStringLiteral(":/help/") + id + QStringLiteral(".md"));
  // An unopenable resource gives an empty body instead of an error; the contents are decoded as
  // UTF-8.
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

std::vector<HelpTopic> load() {
  // The table's order is the list's order; ids and symbol names are read as Latin-1, titles as
  // UTF-8.
  const struct {
    const char* id;
    const char* title;
    const char* systemImage;
  } table[] = {
      {"welcome", "What Vidlark Does", "video.fill"},
      {"whats-new", "What's New", "clock.arrow.circlepath"},
      {"first-time-setup", "First-Time Setup", "checklist"},
      {"image-library", "Image Library", "photo.stack.fill"},
      {"folders", "Organizing with Folders", "folder"},
      {"video-playback", "Playing Videos", "film.fill"},
      {"placement-size", "Placement & Size", "square.resize"},
      {"lower-third", "Lower-Third Bar", "text.below.photo.fill"},
      {"effects", "Camera & Effects", "camera.filters"},
      {"settings", "Settings", "gearshape.fill"},
      {"updates", "Updates & Support", "arrow.down.circle.fill"},
      {"about-show", "About The Show", "star.fill"},
  };
  std::vector<HelpTopic> topics;
  for (const auto& row : table) {
    const QString id = QString::fromLatin1(row.id);
    topics.push_back({id, QString::fromUtf8(row.title), QString::fromLatin1(row.systemImage), bodyOf(id)});
  }
  return topics;
}

}  // namespace

const std::vector<HelpTopic>& HelpTopic::all() {
  static const std::vector<HelpTopic> topics = load();
  return topics;
}

std::vector<HelpTopic> HelpTopic::filtered(const QString& query, const std::vector<HelpTopic>& topics) {
  // Example: " folders " trims to "folders" and matches the title "Organizing with Folders" in any
  // case; a query of spaces only returns the list unchanged.
  const QString trimmed = query.trimmed();
  if (trimmed.isEmpty()) {
    return topics;
  }
  std::vector<HelpTopic> found;
  for (const HelpTopic& topic : topics) {
    // The body is the raw markdown, so markup and link targets match too; each topic is added at
    // most once, in list order.
    if (topic.title.contains(trimmed, Qt::CaseInsensitive) || topic.body.contains(trimmed, Qt::CaseInsensitive)) {
      found.push_back(topic);
    }
  }
  return found;
}

const HelpTopic& HelpTopic::selected(const std::optional<QString>& id, const std::vector<HelpTopic>& topics) {
  if (id) {
    for (const HelpTopic& topic : topics) {
      if (topic.id == *id) {
        return topic;
      }
    }
  }
  // Without an id or a match, the first topic is returned, so the list passed in must not be
  // empty.
  return topics.front();
}

}  // namespace vidlark
