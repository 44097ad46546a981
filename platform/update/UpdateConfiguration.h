#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>

namespace vidlark::update {

// Where updates come from and whom to trust. The production values are build settings (VIDLARK_UPDATE_FEED_URL,
// VIDLARK_UPDATE_PUBLIC_KEYS); an empty feed address means updates are not configured for this build.
struct UpdateConfiguration {
  QUrl feedUrl;
  QList<QByteArray> publicKeys;  // raw Ed25519 keys
  QString currentVersion;
  qint64 currentBuild = 0;
  // Certificates trusted in addition to the system's (tests pass their own; verification is never switched off).
  QList<QSslCertificate> extraCaCertificates;
  qint64 maxFeedBytes = 1 << 20;
  std::chrono::milliseconds timeLimit{30'000};
  std::chrono::milliseconds downloadTimeLimit{30 * 60'000};

  static UpdateConfiguration fromBuild();
  bool isConfigured() const;
  QUrl signatureUrl() const;
};

}  // namespace vidlark::update
