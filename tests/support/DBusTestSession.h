#pragma once

#include <QString>

#include <sys/types.h>

namespace vidlark::test {

// A private D-Bus session bus (dbus-daemon --session) for the life of the object. It sets
// DBUS_SESSION_BUS_ADDRESS for this process while it lives, so QDBusConnection::sessionBus() reaches it when the
// connection is first made after construction.
class DBusTestSession {
 public:
  DBusTestSession();
  ~DBusTestSession();
  DBusTestSession(const DBusTestSession&) = delete;
  DBusTestSession& operator=(const DBusTestSession&) = delete;

  const QString& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  QString address_;
};

}  // namespace vidlark::test
