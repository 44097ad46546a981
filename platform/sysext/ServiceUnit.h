#pragma once

#include <QString>

#include <optional>

namespace vidlark::sysext {

// The systemd user unit that runs the camera extension.
struct ServiceUnit {
  // `path` as the program of ExecStart=: in double quotes (it may hold blanks) with its specifier character doubled.
  // Nothing when systemd would refuse it as the name of an executable: a path that is not absolute and normalized,
  // or one holding a quote, a backslash or a control character (a newline among them would start a line of its own).
  static std::optional<QString> quotedExecutable(const QString& path);
  // The unit file for `executable`; nothing when the path cannot be written into one.
  static std::optional<QString> contents(const QString& executable);
};

}  // namespace vidlark::sysext
