#pragma once

#include <QList>
#include <QSslCertificate>
#include <QtGlobal>

#include <chrono>

namespace vidlark::net {

// What one GET may do. Certificates are always verified (the system's roots plus `extraCaCertificates`), nothing is
// cached, and a redirect is followed only to an address the same scheme rule allows and never from https down to
// http. The defaults are the strictest: https only, no redirects.
struct FetchPolicy {
  enum class Schemes { httpsOnly, httpOrHttps };

  Schemes schemes = Schemes::httpsOnly;
  int maxRedirects = 0;
  qint64 maxBodyBytes = 0;
  std::chrono::milliseconds totalTimeout{30'000};  // the whole transfer, redirects included
  std::chrono::milliseconds idleTimeout{0};        // no data for this long ends the transfer; 0: no such limit
  QList<QSslCertificate> extraCaCertificates;      // trusted besides the system's roots
  // Cookies kept in memory for this fetcher's later requests, and credentials written into an address sent on a
  // server's request for them. Off: every request goes out without either.
  bool keepsCookiesAndCredentials = false;
};

}  // namespace vidlark::net
