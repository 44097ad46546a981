#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace vidlark::update {

// The signed feed: one JSON object naming the newest build.
//   {"version": "1.2.0", "build": 42, "notes": "...", "url": "https://.../vidlark_1.2.0_amd64.deb",
//    "length": 123456, "sha256": "<64 hex digits>"}
// Its detached Ed25519 signature (base64 of the 64 signature bytes) is served beside it at the feed address plus
// ".sig".
struct UpdateFeed {
  QString version;
  qint64 build = 0;
  QString notes;
  QUrl downloadUrl;
  qint64 length = 0;
  QByteArray sha256;  // 32 raw bytes

  struct Parsed;
  static Parsed parse(const QByteArray& bytes);
};

struct UpdateFeed::Parsed {
  std::optional<UpdateFeed> feed;
  QString error;  // why the feed was refused, when `feed` is empty
};

}  // namespace vidlark::update
