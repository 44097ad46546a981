#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vidlark::log {

enum class Level { debug, info, notice, error, fault };

struct Record {
  Level level;
  std::string subsystem;
  std::string category;
  std::string message;
};

// Where log records go. The default sink is the journal when it runs, standard error otherwise.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const Record& record) = 0;
};

class JournalSink final : public Sink {
 public:
  void write(const Record& record) override;
};

class StderrSink final : public Sink {
 public:
  void write(const Record& record) override;
};

// The journal when its socket exists, otherwise standard error. Made once per process.
std::shared_ptr<Sink> defaultSink();

// A logger for one subsystem and category, as in "com.wexton.Vidlark.CameraExtension" / "provider".
class Logger {
 public:
  Logger(std::string subsystem, std::string category, std::shared_ptr<Sink> sink = defaultSink());

  void debug(std::string_view message) const { write(Level::debug, message); }
  void info(std::string_view message) const { write(Level::info, message); }
  void notice(std::string_view message) const { write(Level::notice, message); }
  void error(std::string_view message) const { write(Level::error, message); }
  void fault(std::string_view message) const { write(Level::fault, message); }

  const std::string& subsystem() const { return subsystem_; }
  const std::string& category() const { return category_; }

 private:
  void write(Level level, std::string_view message) const;

  std::string subsystem_;
  std::string category_;
  std::shared_ptr<Sink> sink_;
};

}  // namespace vidlark::log
