/*
 * Builds the systemd user unit text for the extension: quotedExecutable vets and quotes the
 * program path, and contents places it on ExecStart. Any path that quotedExecutable refuses yields
 * no unit at all.
 */
#include "platform/sysext/ServiceUnit.h"

#include <QDir>

namespace vidlark::sysext {

std::optional<QString> ServiceUnit::quotedExecutable(const QString& path) {
  // The cleanPath comparison refuses "/opt/x/../bin", "/opt//x" and a trailing "/", since each
  // cleans to something else.
  if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path) {
    return std::nullopt;
  }
  QString quoted = QStringLiteral("\"");
  for (const QChar c : path) {
    const char16_t code = c.unicode();
    if (code < 0x20 || code == 0x7f || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\\')) {
      return std::nullopt;
    }
    quoted += c;
    // Doubling "%" keeps systemd from reading specifiers: "/opt/50%/run" becomes
    // "\"/opt/50%%/run\"".
    if (c == QLatin1Char('%')) {
      quoted += c;
    }
  }
  return quoted + QLatin1Char('"');
}

std::optional<QString> ServiceUnit::contents(const QString& executable) {
  const std::optional<QString> program = quotedExecutable(executable);
  if (!program) {
    return std::nullopt;
  }
  return QStringLiteral(
             "[Unit]\n"
             "Description=Vidlark camera extension\n"
             "\n"
             "[Service]\n"
             "ExecStart=%1\n"
             "Restart=on-failure\n"
             "RestartSec=2\n"
             "\n"
             "[Install]\n"
             "WantedBy=default.target\n")
      .arg(*program);
}

}  // namespace vidlark::sysext
