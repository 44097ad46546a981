#pragma once

#include <QUrl>

namespace vidlark {

// What the library's selection hand-off needs of the video player: load a library video without starting it, or
// drop whatever is loaded.
class VideoLoader {
 public:
  virtual ~VideoLoader() = default;
  virtual void load(const QUrl& fileURL) = 0;
  virtual void unload() = 0;
};

}  // namespace vidlark
