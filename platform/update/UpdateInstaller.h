#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "platform/update/UpdateConfiguration.h"
#include "platform/update/UpdateFeed.h"

namespace vidlark::net {
class Fetcher;
}

namespace vidlark::update {

// Installing an offered build: download it into the Downloads folder, check its length and SHA-256 against the
// signed feed, and hand the verified file to the system's installer. A failed or refused download leaves nothing
// behind.
class UpdateInstaller : public QObject {
  Q_OBJECT

 public:
  struct Result {
    bool ok = false;
    QString path;  // the verified file
    QString error;
  };
  using Opener = std::function<bool(const QString& path)>;

  // `opener` stands in for the system's installer in tests; by default the file is opened with the desktop.
  UpdateInstaller(UpdateConfiguration configuration, QString downloadsFolder, Opener opener = {},
                  QObject* parent = nullptr);
  ~UpdateInstaller() override;

  void install(const UpdateFeed& feed, std::function<void(const Result&)> done);
  // Stops a download under way; its partial file is removed and nothing is opened.
  void cancel();

  // The file name to save under: the last path piece of the download address, or a fixed name when that piece is
  // empty or hidden.
  static QString fileNameFor(const UpdateFeed& feed);

 private:
  UpdateConfiguration configuration_;
  QString downloadsFolder_;
  Opener opener_;
  net::Fetcher* fetcher_;
};

}  // namespace vidlark::update
