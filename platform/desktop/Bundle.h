#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace vidlark::desktop {

// An application's own tree on disk: `Contents/Info.plist` with its keys, `Contents/Library/...` with what it
// embeds. The running program's bundle is the install prefix's (or the build tree's) lib/vidlark/, beside bin/.
class Bundle {
 public:
  explicit Bundle(QString path) : path_(std::move(path)) {}

  // The bundle of the running program: <program folder>/../lib/vidlark.
  static Bundle main();

  const QString& path() const { return path_; }
  QString contentsPath() const { return path_ + QStringLiteral("/Contents"); }
  // The information dictionary, when Contents/Info.plist exists and holds a dictionary.
  std::optional<QVariantMap> infoDictionary() const;

 private:
  QString path_;
};

}  // namespace vidlark::desktop
