/*
 * Runs work in a forked child that reports 8-byte progress values through a pipe, and kills it
 * with SIGKILL at a random moment after its first report. It returns the last value that arrived
 * whole, plus failure text. The parent waits up to kFirstReportTimeoutMs for the first report,
 * sleeps a random time up to maxDelay, kills the child, then drains what the child had already
 * written before reaping it.
 */
#include "tests/support/KilledChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace vidlark::test {

namespace {

constexpr int kFirstReportTimeoutMs = 20000;

// Loops because write can take fewer bytes than asked; EINTR retries, and any other error gives
// false.
bool writeAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Reads one report; false at the end of the pipe.
bool readReport(int fd, std::uint64_t& value) {
  std::size_t got = 0;
  char* bytes = reinterpret_cast<char*>(&value);
  while (got < sizeof value) {
    const ssize_t n = ::read(fd, bytes + got, sizeof value - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;  // a report cut in half by the kill was never sent whole, so it does not count
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

KilledChild runAndKill(const std::function<void(const ReportProgress& report)>& work, std::mt19937& random,
                       std::chrono::microseconds maxDelay) {
  KilledChild result;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.failure = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    result.failure = std::string("fork: ") + std::strerror(errno);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return result;
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    const int out = pipeFds[1];
    work([out](std::uint64_t value) {
      if (!writeAll(out, &value, sizeof value)) {
        ::_exit(3);
      }
    });
    ::_exit(2);  // work never returns while it is meant to be killed
  }
  ::close(pipeFds[1]);
  const int in = pipeFds[0];

  pollfd waitForFirst{in, POLLIN, 0};
  std::uint64_t value = 0;
  // Without a first report in time, the child is killed at once; draining can still find reports
  // that came late.
  if (::poll(&waitForFirst, 1, kFirstReportTimeoutMs) == 1 && readReport(in, value)) {
    result.lastReported = value;
    std::uniform_int_distribution<long> delay(0, maxDelay.count());
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));  // the random moment of the crash
  }
  ::kill(pid, SIGKILL);
  // Reports written before the kill stay in the pipe. Reading until end of file, which comes once
  // the dead child's write end is closed, gives the last whole one.
  while (readReport(in, value)) {
    result.lastReported = value;
  }
  ::close(in);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit code 2 (work returned) or 3 (a report could not be written), or death by another signal,
  // means the child was not killed mid-work, so the run counts as failed.
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
    result.failure = WIFEXITED(status) ? "the child exited with " + std::to_string(WEXITSTATUS(status))
                                       : "the child died of signal " + std::to_string(WTERMSIG(status));
  } else if (!result.lastReported) {
    result.failure = "the child reported nothing";
  }
  return result;
}

}  // namespace vidlark::test
