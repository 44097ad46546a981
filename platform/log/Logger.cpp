/*
 * Sends log records to the systemd journal or to standard error. defaultSink chooses between the
 * two once per process by checking whether the journal socket is writable. Each Logger puts its
 * subsystem and category into a Record and hands it to its sink. The journal sink maps levels to
 * syslog priorities, and the stderr sink prints level names.
 */
#include "platform/log/Logger.h"

#include <systemd/sd-journal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace vidlark::log {

namespace {

// Standard syslog priorities: debug 7, info 6, notice 5, error 3, fault 2; a value outside the
// enum falls back to notice.
int syslogPriority(Level level) {
  switch (level) {
    case Level::debug:
      return 7;
    case Level::info:
      return 6;
    case Level::notice:
      return 5;
    case Level::error:
      return 3;
    case Level::fault:
      return 2;
  }
  return 5;
}

const char* levelName(Level level) {
  switch (level) {
    case Level::debug:
      return "debug";
    case Level::info:
      return "info";
    case Level::notice:
      return "notice";
    case Level::error:
      return "error";
    case Level::fault:
      return "fault";
  }
  // Same fallback as the priority, so both sinks treat an unknown level as notice.
  return "notice";
}

}  // namespace

void JournalSink::write(const Record& record) {
  // Fields go as format/argument pairs ended by nullptr; the VIDLARK_ fields let journal queries
  // filter by subsystem and category.
  sd_journal_send("MESSAGE=%s", record.message.c_str(), "PRIORITY=%d", syslogPriority(record.level),
                  "VIDLARK_SUBSYSTEM=%s", record.subsystem.c_str(), "VIDLARK_CATEGORY=%s", record.category.c_str(),
                  nullptr);
}

void StderrSink::write(const Record& record) {
  // One fprintf call per record keeps lines from different threads whole.
  std::fprintf(stderr, "[%s:%s] %s: %s\n", record.subsystem.c_str(), record.category.c_str(), levelName(record.level),
               record.message.c_str());
}

std::shared_ptr<Sink> defaultSink() {
  // A function-local static is built once, even with concurrent first calls; a socket that appears
  // later does not change the choice.
  static const std::shared_ptr<Sink> sink = []() -> std::shared_ptr<Sink> {
    // The socket must be writable by this process, not just present.
    if (::access("/run/systemd/journal/socket", W_OK) == 0) {
      return std::make_shared<JournalSink>();
    }
    return std::make_shared<StderrSink>();
  }();
  return sink;
}

Logger::Logger(std::string subsystem, std::string category, std::shared_ptr<Sink> sink)
    : subsystem_(std::move(subsystem)), category_(std::move(category)), sink_(std::move(sink)) {
  // A null sink passed explicitly also falls back to the default.
  if (!sink_) {
    sink_ = defaultSink();
  }
}

void Logger::write(Level level, std::string_view message) const {
  sink_->write(Record{level, subsystem_, category_, std::string(message)});
}

}  // namespace vidlark::log
