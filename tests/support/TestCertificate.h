#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace vidlark::test {

// A self-signed certificate for 127.0.0.1 made at run time, so no key ever lives in the repository. Clients trust
// it by adding `certificate` to their CA list; the server uses `serverConfiguration()`.
struct TestCertificate {
  QSslCertificate certificate;
  QSslKey privateKey;

  static TestCertificate make();
  QSslConfiguration serverConfiguration() const;
};

}  // namespace vidlark::test
