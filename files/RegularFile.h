#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>

namespace vidlark {

// File work that takes its source from outside the library. Only regular files are read (a FIFO or a device
// named by a dropped link must neither hang the import nor fill memory), and everything written lands atomically.

// Whether a symbolic link at the path itself is followed. A file the user chose may be reached through one; a file
// of our own (in the app-group container) never is, so a link there is refused.
enum class SymbolicLinks { follow, refuse };

// The whole file, or none when it is not a regular file, cannot be read or is larger than maxBytes.
std::optional<QByteArray> readRegularFile(const QString& path, std::int64_t maxBytes,
                                          SymbolicLinks links = SymbolicLinks::follow);

// Copies a regular file to destination (made 0600) through a temporary file that replaces it at the end; a failed or
// cancelled copy leaves nothing behind. Returns false on failure.
bool copyRegularFile(const QString& source, const QString& destination, const std::atomic<bool>* cancel = nullptr);

// Writes the bytes to a private (0600) temporary file beside path and moves it into place. Returns an error text, or
// none.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace vidlark
