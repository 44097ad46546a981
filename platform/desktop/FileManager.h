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
  // The session bus; the fallback opens the folder with the desktop's default handler.
  FileManager();
  FileManager(QDBusConnection bus, std::function<void(const QUrl& folder)> openFolder);

  void showItems(const QList<QUrl>& files) const;

 private:
  QDBusConnection bus_;
  std::function<void(const QUrl&)> openFolder_;
};

}  // namespace vidlark::desktop
