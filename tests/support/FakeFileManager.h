#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vidlark::test {

// A file manager for a private bus that records what it was asked to show. Register it at
// /org/freedesktop/FileManager1 with its slots exported.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  QList<QStringList> shown;

 public slots:
  void ShowItems(const QStringList& uris, const QString&) { shown.append(uris); }
};

}  // namespace vidlark::test
