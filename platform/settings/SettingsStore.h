#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <variant>

#include "platform/log/Logger.h"
#include "platform/settings/SettingsFile.h"

namespace vidlark::settings {

// A typed key-value store: the settings "suite" that the windows, the services and the renderer share.
//
// Reads and writes are safe from any thread (the render thread reads some twenty keys a frame). Each write that
// really changes a value emits changed(key), whoever made it; writing the value a key already holds emits nothing.
// Qt delivers the signal to receivers in other threads through their event loops as usual.
//
// A store made on a file loads it at construction and saves every change there as JSON with type tags, written
// atomically (temporary file, then rename) with mode 0600, at most once per write delay (changes in between are
// coalesced into one write), and finally when the store is flushed or destroyed. A file that cannot be read as a
// store is renamed aside (see loadError()), never overwritten. A store made without a file lives in memory only:
// the seam for tests.
//
// The typed reads convert like the platform's defaults store: string() gives numbers as their text, boolean(),
// integer() and doubleValue() convert numbers and numeric strings and give false/0 for a missing key or bytes.
class SettingsStore : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds defaultWriteDelay{200};

  // In memory only.
  explicit SettingsStore(QObject* parent = nullptr);
  // Backed by `file` (made with its folder when first saved).
  explicit SettingsStore(std::filesystem::path file, std::chrono::milliseconds writeDelay = defaultWriteDelay,
                         QObject* parent = nullptr);
  // Saves what is still pending.
  ~SettingsStore() override;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // The process-wide store of a named suite, on fileForSuite(name); the same object for the same name for the
  // life of the process, saved at exit. Nothing when the name is not a plain file name (empty, "/", leading ".").
  static std::shared_ptr<SettingsStore> suite(const QString& name);
  // The application's standard defaults: the suite "com.wexton.Vidlark".
  static std::shared_ptr<SettingsStore> standard();
  // $XDG_CONFIG_HOME/vidlark/<name>.json
  static std::filesystem::path fileForSuite(const QString& name);

  // The stored value itself ("object read"), or nothing for a missing key.
  std::optional<Value> object(const QString& key) const;
  bool contains(const QString& key) const { return object(key).has_value(); }
  // A string as it is, a number as its text (a Boolean as "1" or "0"); nothing for bytes or a missing key.
  std::optional<QString> string(const QString& key) const;
  // A Boolean as it is, a number when not zero, a string that starts (after white space, a sign and zeros) with
  // Y, y, T, t or a digit 1-9; false otherwise and for a missing key.
  bool boolean(const QString& key) const;
  // A number (a double truncated), or the leading integer of a string; 0 otherwise.
  qint64 integer(const QString& key) const;
  // A number, or the leading decimal number of a string; 0 otherwise.
  double doubleValue(const QString& key) const;
  // Bytes only; nothing for any other value.
  std::optional<QByteArray> data(const QString& key) const;
  QStringList keys() const;

  void set(const QString& key, Value value);
  void setBool(const QString& key, bool value) { set(key, Value(value)); }
  void setInteger(const QString& key, qint64 value) { set(key, Value(value)); }
  void setDouble(const QString& key, double value) { set(key, Value(value)); }
  void setString(const QString& key, const QString& value) { set(key, Value(value)); }
  void setData(const QString& key, const QByteArray& value) { set(key, Value(value)); }
  void remove(const QString& key);

  // Saves pending changes now (a no-op in memory or when nothing changed).
  void flush();

  // Set when the file existed but could not be loaded: says where it was moved (or why it stays untouched, in
  // which case this store never writes the file).
  std::optional<QString> loadError() const;
  // Set while the last save failed; cleared by the next good one.
  std::optional<QString> lastSaveError() const;

 signals:
  void changed(const QString& key);

 private:
  void load();
  void quarantine(const QString& reason);
  void markDirty();
  void saverLoop();
  void save();

  const std::optional<std::filesystem::path> file_;
  const std::chrono::milliseconds writeDelay_;
  const log::Logger logger_;

  mutable std::shared_mutex valuesMutex_;
  QHash<QString, Value> values_;

  // Save scheduling, shared with the saver thread.
  mutable std::mutex saveMutex_;
  std::condition_variable saveWake_;
  bool dirty_ = false;
  bool stopping_ = false;
  bool persistent_ = false;
  std::chrono::steady_clock::time_point saveDeadline_;
  std::optional<QString> loadError_;
  std::optional<QString> lastSaveError_;
  // Serialises the file writes of the saver thread and flush().
  std::mutex fileMutex_;
  std::thread saver_;
};

}  // namespace vidlark::settings
