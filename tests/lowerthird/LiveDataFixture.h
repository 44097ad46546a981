#pragma once

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <memory>

#include "platform/dispatch/Clock.h"
#include "platform/net/Fetcher.h"
#include "platform/settings/SettingsStore.h"
#include "settings/SharedSettings.h"
#include "tests/lowerthird/ManualTimerScheduler.h"
#include "tests/support/HttpTestServer.h"

namespace vidlark::lowerthird::test {

// What the live-data services run on in tests: a local server to fetch from, the app-group settings on a store of
// the test's own, and timers that tick only when the manual clock is advanced.
class LiveDataFixture : public ::testing::Test {
 protected:
  // The targets the server was asked for, in order.
  QStringList targets() const {
    QStringList list;
    for (const auto& request : server_.requests()) {
      list.append(QString::fromUtf8(request.target));
    }
    return list;
  }

  // An address on this machine that nothing listens on (its port was free a moment ago).
  static QString closedAddress() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
  }

  vidlark::test::HttpTestServer server_;
  std::shared_ptr<settings::SettingsStore> store_ = std::make_shared<settings::SettingsStore>();
  SharedSettings settings_{store_};
  net::Fetcher fetcher_;
  dispatch::ManualClock clock_;
  ManualTimerScheduler timers_{clock_};
};

}  // namespace vidlark::lowerthird::test
