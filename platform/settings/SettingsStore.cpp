/*
 * Holds settings in a hash guarded by a shared mutex, answers typed reads with loose conversions
 * between types, and saves changes to a JSON file from a background thread. set() and remove()
 * mark the store dirty and wake the saver thread, which waits out the write delay so that a burst
 * of changes becomes one write. save() encodes a snapshot and writes it through AtomicFileWriter,
 * and a failure keeps the changes pending for a retry. Loading removes stale temporaries and moves
 * an undecodable file aside, or turns saving off when the file cannot be read or moved.
 */
#include "platform/settings/SettingsStore.h"

#include "platform/settings/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace vidlark::settings {

namespace {

// After a failed save, the next attempt waits this long (changes keep accumulating in memory meanwhile).
constexpr std::chrono::seconds kRetryAfterFailure{5};

// Index just past leading white space.
qsizetype skipSpace(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) {
    ++i;
  }
  return i;
}

bool isDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

// True when the first character after space, an optional sign and leading zeros is Y, y, T, t or a
// digit 1-9: "yes", "True" and " +007" are true, while "0", "-0", "0.5", "no" and "" are false.
bool stringBoolean(const QString& text) {
  qsizetype i = skipSpace(text);
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    ++i;
  }
  while (i < text.size() && text[i] == u'0') {
    ++i;
  }
  if (i >= text.size()) {
    return false;
  }
  const QChar c = text[i];
  return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// Reads an optional sign and the leading digits and ignores whatever follows, so "12abc" gives 12
// and "abc" gives 0.
qint64 stringInteger(const QString& text) {
  qsizetype i = skipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // Accumulate negatively so that the lowest value fits; clamp on overflow.
  qint64 value = 0;
  constexpr qint64 lowest = std::numeric_limits<qint64>::min();
  for (; i < text.size() && isDigit(text[i]); ++i) {
    const int digit = text[i].unicode() - u'0';
    // Stops before value * 10 - digit would pass the lowest value: from -922337203685477580, digit
    // 8 still fits exactly and digit 9 clamps. A positive number that reached the lowest value has
    // no positive counterpart and becomes the highest.
    if (value < (lowest + digit) / 10) {
      value = lowest;
      break;
    }
    value = value * 10 - digit;
  }
  if (negative) {
    return value;
  }
  return value == lowest ? std::numeric_limits<qint64>::max() : -value;
}

// Copies sign, digits, point and a complete exponent into a plain string for std::from_chars,
// which accepts no leading '+'. " +1.5e3x" reads as 1500, "1.5e" as 1.5 and ".5" as 0.5, and text
// without digits reads as 0.
double stringDouble(const QString& text) {
  qsizetype i = skipSpace(text);
  std::string number;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') {
      number += '-';
    }
    ++i;
  }
  bool digits = false;
  auto takeDigits = [&] {
    for (; i < text.size() && isDigit(text[i]); ++i) {
      number += static_cast<char>(text[i].unicode());
      digits = true;
    }
  };
  takeDigits();
  if (i < text.size() && text[i] == u'.') {
    number += '.';
    ++i;
    takeDigits();
  }
  if (!digits) {
    return 0;
  }
  // An exponent counts only when digits follow it.
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    qsizetype j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) {
      exponent += static_cast<char>(text[j].unicode());
      ++j;
    }
    if (j < text.size() && isDigit(text[j])) {
      for (; j < text.size() && isDigit(text[j]); ++j) {
        exponent += static_cast<char>(text[j].unicode());
      }
      number += exponent;
    }
  }
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on overflow or underflow.
    return std::strtod(number.c_str(), nullptr);
  }
  return value;
}

qint64 doubleToInteger(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  // 9223372036854775807.0 rounds to 2^63, one past the highest qint64, so anything at or beyond it
  // clamps; values in range truncate toward zero, 2.9 to 2 and -2.9 to -2.
  if (value >= 9223372036854775807.0) {
    return std::numeric_limits<qint64>::max();
  }
  if (value <= -9223372036854775808.0) {
    return std::numeric_limits<qint64>::min();
  }
  return static_cast<qint64>(value);
}

QString errnoText(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

SettingsStore::SettingsStore(QObject* parent)
    : QObject(parent), writeDelay_(defaultWriteDelay), logger_("com.wexton.Vidlark", "settings") {}

SettingsStore::SettingsStore(std::filesystem::path file, std::chrono::milliseconds writeDelay, QObject* parent)
    : QObject(parent), file_(std::move(file)), writeDelay_(writeDelay), logger_("com.wexton.Vidlark", "settings") {
  // Only this constructor gives a file and turns persistence on; load() may turn it off again, and
  // the saver thread starts only if it did not.
  persistent_ = true;
  load();
  if (persistent_) {
    saver_ = std::thread([this] { saverLoop(); });
  }
}

SettingsStore::~SettingsStore() {
  if (saver_.joinable()) {
    {
      std::lock_guard lock(saveMutex_);
      stopping_ = true;
    }
    saveWake_.notify_all();
    saver_.join();
  }
  save();
}

std::shared_ptr<SettingsStore> SettingsStore::suite(const QString& name) {
  // Rejects names that could leave the settings folder or start with a dot, so each suite is one
  // plain file name in that folder.
  if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/') || name.contains(QChar(u'\0'))) {
    return nullptr;
  }
  // The process-wide suites, as the platform's defaults keep them; destroyed (and so saved) at exit.
  static std::mutex mutex;
  static std::map<QString, std::shared_ptr<SettingsStore>> stores;
  std::lock_guard lock(mutex);
  auto& store = stores[name];
  if (!store) {
    store = std::make_shared<SettingsStore>(fileForSuite(name));
    if (auto* app = QCoreApplication::instance()) {
      // A direct connection runs flush() in the quitting thread before aboutToQuit returns.
      QObject::connect(app, &QCoreApplication::aboutToQuit, store.get(), &SettingsStore::flush, Qt::DirectConnection);
    }
  }
  return store;
}

std::shared_ptr<SettingsStore> SettingsStore::standard() {
  return suite(QStringLiteral("com.wexton.Vidlark"));
}

std::filesystem::path SettingsStore::fileForSuite(const QString& name) {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return std::filesystem::path(config.toStdString()) / "vidlark" / (name + QStringLiteral(".json")).toStdString();
}

std::optional<Value> SettingsStore::object(const QString& key) const {
  std::shared_lock lock(valuesMutex_);
  const auto it = values_.constFind(key);
  if (it == values_.constEnd()) {
    return std::nullopt;
  }
  return *it;
}

std::optional<QString> SettingsStore::string(const QString& key) const {
  const auto value = object(key);
  if (!value) {
    return std::nullopt;
  }
  if (const auto* text = std::get_if<QString>(&*value)) {
    return *text;
  }
  if (const auto* flag = std::get_if<bool>(&*value)) {
    // Booleans read as "1" or "0" and doubles in their shortest round-tripping form, 0.1 as "0.1";
    // bytes have no text form.
    return QString(*flag ? u'1' : u'0');
  }
  if (const auto* integer = std::get_if<qint64>(&*value)) {
    return QString::number(*integer);
  }
  if (const auto* number = std::get_if<double>(&*value)) {
    return QString::number(*number, 'g', QLocale::FloatingPointShortest);
  }
  return std::nullopt;
}

bool SettingsStore::boolean(const QString& key) const {
  const auto value = object(key);
  if (!value) {
    return false;
  }
  if (const auto* flag = std::get_if<bool>(&*value)) {
    return *flag;
  }
  if (const auto* integer = std::get_if<qint64>(&*value)) {
    return *integer != 0;
  }
  if (const auto* number = std::get_if<double>(&*value)) {
    return *number != 0;
  }
  if (const auto* text = std::get_if<QString>(&*value)) {
    return stringBoolean(*text);
  }
  return false;
}

qint64 SettingsStore::integer(const QString& key) const {
  const auto value = object(key);
  if (!value) {
    return 0;
  }
  if (const auto* flag = std::get_if<bool>(&*value)) {
    return *flag ? 1 : 0;
  }
  if (const auto* integer = std::get_if<qint64>(&*value)) {
    return *integer;
  }
  if (const auto* number = std::get_if<double>(&*value)) {
    return doubleToInteger(*number);
  }
  if (const auto* text = std::get_if<QString>(&*value)) {
    return stringInteger(*text);
  }
  return 0;
}

double SettingsStore::doubleValue(const QString& key) const {
  const auto value = object(key);
  if (!value) {
    return 0;
  }
  if (const auto* flag = std::get_if<bool>(&*value)) {
    return *flag ? 1 : 0;
  }
  if (const auto* integer = std::get_if<qint64>(&*value)) {
    return static_cast<double>(*integer);
  }
  if (const auto* number = std::get_if<double>(&*value)) {
    return *number;
  }
  if (const auto* text = std::get_if<QString>(&*value)) {
    return stringDouble(*text);
  }
  return 0;
}

std::optional<QByteArray> SettingsStore::data(const QString& key) const {
  const auto value = object(key);
  if (value) {
    if (const auto* bytes = std::get_if<QByteArray>(&*value)) {
      return *bytes;
    }
  }
  return std::nullopt;
}

QStringList SettingsStore::keys() const {
  std::shared_lock lock(valuesMutex_);
  return values_.keys();
}

void SettingsStore::set(const QString& key, Value value) {
  {
    std::unique_lock lock(valuesMutex_);
    auto it = values_.find(key);
    // An equal value in sameValue's terms neither marks the store dirty nor emits changed; an
    // integer written over an equal double still counts as a change.
    if (it != values_.end() && sameValue(*it, value)) {
      return;
    }
    values_.insert(key, std::move(value));
  }
  markDirty();
  // Emitted after the lock is released, in the caller's thread, so a slot can read the store again
  // without blocking on valuesMutex_.
  emit changed(key);
}

void SettingsStore::remove(const QString& key) {
  {
    std::unique_lock lock(valuesMutex_);
    if (values_.remove(key) == 0) {
      return;
    }
  }
  markDirty();
  emit changed(key);
}

void SettingsStore::flush() {
  save();
}

std::optional<QString> SettingsStore::loadError() const {
  std::lock_guard lock(saveMutex_);
  return loadError_;
}

std::optional<QString> SettingsStore::lastSaveError() const {
  std::lock_guard lock(saveMutex_);
  return lastSaveError_;
}

void SettingsStore::load() {
  // A save cut short by a kill leaves its temporary beside the file; no other process saves this file.
  AtomicFileWriter::removeStaleTemporaries(file_->parent_path(), file_->filename().string());
  const QString path = QString::fromStdString(file_->string());
  QFile file(path);
  if (!file.exists()) {
    return;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    // Unreadable but maybe fine: leave it alone and never write over it.
    persistent_ = false;
    loadError_ = QStringLiteral(
                     "The settings file %1 could not be read (%2); it was left as it is and changes "
                     "will not be saved.")
                     .arg(path, file.errorString());
    logger_.error(loadError_->toStdString());
    return;
  }
  auto decoded = SettingsFile::decode(file.readAll());
  if (!decoded.error.isEmpty()) {
    quarantine(decoded.error);
    return;
  }
  // No lock is taken because load() runs in the constructor, before the saver thread or any reader
  // exists.
  values_ = std::move(decoded.values);
}

void SettingsStore::quarantine(const QString& reason) {
  const QString path = QString::fromStdString(file_->string());
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  std::filesystem::path aside;
  for (int attempt = 1;; ++attempt) {
    QString suffix = QStringLiteral(".corrupt-") + stamp;
    if (attempt > 1) {
      suffix += QStringLiteral("-%1").arg(attempt);
    }
    aside = std::filesystem::path(file_->string() + suffix.toStdString());
    std::error_code ignored;
    if (!std::filesystem::exists(std::filesystem::symlink_status(aside, ignored))) {
      break;
    }
  }
  // On success persistence stays on: the values are empty, and the first save writes a fresh file
  // at the old path.
  if (::rename(file_->c_str(), aside.c_str()) == 0) {
    loadError_ = QStringLiteral(
                     "The settings file %1 could not be read (%2); it was moved to %3 and the defaults "
                     "are used.")
                     .arg(path, reason, QString::fromStdString(aside.string()));
  } else {
    persistent_ = false;
    loadError_ = QStringLiteral(
                     "The settings file %1 could not be read (%2) nor moved aside (%3); it was left as it "
                     "is and changes will not be saved.")
                     .arg(path, reason, errnoText(errno));
  }
  logger_.error(loadError_->toStdString());
}

void SettingsStore::markDirty() {
  std::lock_guard lock(saveMutex_);
  // Only the first change after a save sets the deadline, so later changes never push it back:
  // with a 2 s delay, changes at 0 s, 1 s and 1.9 s are all written at 2 s.
  if (!persistent_ || dirty_) {
    return;
  }
  dirty_ = true;
  saveDeadline_ = std::chrono::steady_clock::now() + writeDelay_;
  saveWake_.notify_all();
}

void SettingsStore::saverLoop() {
  std::unique_lock lock(saveMutex_);
  for (;;) {
    saveWake_.wait(lock, [this] { return dirty_ || stopping_; });
    if (stopping_) {
      return;
    }
    // Changes that come in meanwhile join this write.
    if (saveWake_.wait_until(lock, saveDeadline_, [this] { return stopping_; })) {
      // Stopping during the delay leaves the pending write to the destructor's final save().
      return;
    }
    lock.unlock();
    // save() takes saveMutex_ itself, so it is called with the lock released.
    save();
    lock.lock();
  }
}

void SettingsStore::save() {
  // fileMutex_ keeps the saver thread, flush() and the destructor from writing the file at the
  // same time.
  std::lock_guard fileLock(fileMutex_);
  {
    std::lock_guard lock(saveMutex_);
    if (!persistent_ || !dirty_) {
      return;
    }
    // dirty_ is cleared before the snapshot is taken, so a change that lands during the write
    // marks the store dirty again and goes out in a later save.
    dirty_ = false;
  }
  QHash<QString, Value> snapshot;
  {
    std::shared_lock lock(valuesMutex_);
    snapshot = values_;  // shares the data; later writes detach
  }
  const QByteArray bytes = SettingsFile::encode(snapshot);

  std::optional<QString> failure;
  const std::filesystem::path folder = file_->parent_path();
  std::error_code folderError;
  if (!std::filesystem::exists(folder)) {
    // Missing ancestors are made with default permissions, and their errors are ignored. The
    // settings folder itself is made 0700, and EEXIST counts as success in case it appeared in the
    // meantime.
    std::filesystem::create_directories(folder.parent_path(), folderError);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      failure = QStringLiteral("cannot make %1: %2").arg(QString::fromStdString(folder.string()), errnoText(errno));
    }
  }
  if (!failure) {
    if (const auto error =
            AtomicFileWriter::writeFile(*file_, {bytes.constData(), static_cast<std::size_t>(bytes.size())})) {
      failure = errnoText(*error);
    }
  }

  std::lock_guard lock(saveMutex_);
  if (!failure) {
    lastSaveError_.reset();
    return;
  }
  // Only the first failure in a run is logged; a success resets lastSaveError_, so the next
  // failure is logged again.
  const bool firstFailure = !lastSaveError_.has_value();
  lastSaveError_ = QStringLiteral("The settings could not be saved to %1: %2")
                       .arg(QString::fromStdString(file_->string()), *failure);
  if (firstFailure) {
    logger_.error(lastSaveError_->toStdString());
  }
  // Keep the changes pending and try again later (or at the final flush).
  if (!dirty_) {
    dirty_ = true;
    // A change made during the failed write has already set its own deadline, which is kept;
    // otherwise the retry comes five seconds from now.
    saveDeadline_ = std::chrono::steady_clock::now() + kRetryAfterFailure;
    saveWake_.notify_all();
  }
}

}  // namespace vidlark::settings
