#pragma once

#include <QDBusConnection>
#include <QList>
#include <QUrl>

#include <functional>

namespace vidlark::desktop {

// Shows files selected in the user's file manager (org.freedesktop.FileManager1.ShowItems on the session bus).
// When no file manager answers there, the folder of the first file is opened instead. Never waits for the answer.
class FileManager {
 public:
  // Whether the files were shown: by the file manager, or by opening their folder when none answered.
  using Done = std::function<void(bool shown)>;

  // The session bus; the fallback opens the folder with the desktop's default handler.
  FileManager();
  // `openFolder` reports whether anything opened the folder.
  FileManager(QDBusConnection bus, std::function<bool(const QUrl& folder)> openFolder);

  // `done` comes later, on this thread; nothing is reported when there is no local file to show.
  void showItems(const QList<QUrl>& files, Done done = {}) const;

 private:
  QDBusConnection bus_;
  std::function<bool(const QUrl&)> openFolder_;
};

}  // namespace vidlark::desktop
