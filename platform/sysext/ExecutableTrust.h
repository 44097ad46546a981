#pragma once

#include <QString>

#include <sys/types.h>

namespace vidlark::sysext {

// Whether a program may be started at every login: only when no one but root and the user can replace it.
struct ExecutableTrust {
  // True when the file at `path` and every folder above it, both along the path as written and along the path its
  // links lead to, belong to root or to `user` and are writable by no group and no other user. A folder that anyone
  // may write to fails, the sticky /tmp included: a program deleted from there can be put back by anyone.
  static bool isReplaceableOnlyByRootOrUser(const QString& path, uid_t user);
};

}  // namespace vidlark::sysext
