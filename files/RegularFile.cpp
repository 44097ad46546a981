#include "files/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/settings/AtomicFileWriter.h"

namespace vidlark {

namespace {

// An open descriptor of a regular file, closed when it goes.
class RegularFileDescriptor {
 public:
  explicit RegularFileDescriptor(const QString& path, SymbolicLinks links = SymbolicLinks::follow) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is dropped again for the reads.
    const int noFollow = links == SymbolicLinks::refuse ? O_NOFOLLOW : 0;
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | noFollow);
    if (fd_ < 0) {
      return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
      close();
      return;
    }
    size_ = info.st_size;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) {
      ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
  }
  ~RegularFileDescriptor() { close(); }
  RegularFileDescriptor(const RegularFileDescriptor&) = delete;
  RegularFileDescriptor& operator=(const RegularFileDescriptor&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  std::int64_t size() const { return size_; }

  // Reads up to capacity bytes; -1 on error, 0 at the end.
  qint64 read(char* buffer, qint64 capacity) {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, static_cast<size_t>(capacity));
      if (got < 0 && errno == EINTR) {
        continue;
      }
      return got;
    }
  }

 private:
  void close() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

  int fd_ = -1;
  std::int64_t size_ = 0;
};

constexpr qint64 kChunk = 1 << 20;

}  // namespace

std::optional<QByteArray> readRegularFile(const QString& path, std::int64_t maxBytes, SymbolicLinks links) {
  RegularFileDescriptor file(path, links);
  if (!file.isOpen() || file.size() > maxBytes) {
    return std::nullopt;
  }
  QByteArray data;
  data.reserve(static_cast<qsizetype>(file.size()));
  QByteArray chunk(kChunk, Qt::Uninitialized);
  for (;;) {
    const qint64 got = file.read(chunk.data(), chunk.size());
    if (got < 0) {
      return std::nullopt;
    }
    if (got == 0) {
      return data;
    }
    // The file may grow while it is read; the limit holds for what is read, not only for the size seen first.
    if (data.size() + got > maxBytes) {
      return std::nullopt;
    }
    data.append(chunk.constData(), static_cast<qsizetype>(got));
  }
}

bool copyRegularFile(const QString& source, const QString& destination, const std::atomic<bool>* cancel) {
  RegularFileDescriptor file(source);
  if (!file.isOpen()) {
    return false;
  }
  settings::AtomicFileWriter out(QFile::encodeName(destination).toStdString());
  if (!out.isOpen()) {
    return false;
  }
  QByteArray chunk(kChunk, Qt::Uninitialized);
  for (;;) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      return false;  // the writer drops its temporary
    }
    const qint64 got = file.read(chunk.data(), chunk.size());
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      break;
    }
    if (!out.write({chunk.constData(), static_cast<std::size_t>(got)})) {
      return false;
    }
  }
  return out.commit();
}

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes) {
  const auto error = settings::AtomicFileWriter::writeFile(QFile::encodeName(path).toStdString(),
                                                           {bytes.constData(), static_cast<std::size_t>(bytes.size())});
  if (error) {
    return QString::fromLocal8Bit(std::strerror(*error));
  }
  return std::nullopt;
}

}  // namespace vidlark
