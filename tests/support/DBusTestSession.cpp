/*
 * Starts dbus-daemon in a forked child and reads the bus address it prints as its first line of
 * output. The address is stored and published in DBUS_SESSION_BUS_ADDRESS. The destructor clears
 * the variable, sends SIGTERM and reaps the daemon.
 */
#include "tests/support/DBusTestSession.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace vidlark::test {

DBusTestSession::DBusTestSession() {
  int pipeFds[2];
  // O_CLOEXEC closes both pipe ends in the daemon at exec except the copy on stdout, so the read
  // loop ends at end of file if the daemon exits without printing.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error("DBusTestSession: pipe failed");
  }
  pid_ = ::fork();
  if (pid_ < 0) {
    throw std::runtime_error("DBusTestSession: fork failed");
  }
  if (pid_ == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string line;
  char c = 0;
  while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') {
    line.push_back(c);
  }
  ::close(pipeFds[0]);
  if (line.empty()) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    throw std::runtime_error("DBusTestSession: dbus-daemon printed no address (is the dbus package installed?)");
  }
  address_ = QString::fromStdString(line);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1);
}

DBusTestSession::~DBusTestSession() {
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace vidlark::test
