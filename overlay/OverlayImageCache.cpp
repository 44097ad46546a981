#include "overlay/OverlayImageCache.h"

#include <QImage>
#include <QString>

#include <sys/stat.h>

#include "files/ImageCoding.h"
#include "files/RegularFile.h"

namespace vidlark {

void OverlayImageCache::clear() {
  image_.reset();
  modificationTime_.reset();
}

std::optional<gfx::Image> OverlayImageCache::load(const std::optional<std::filesystem::path>& container) {
  if (!container) {
    clear();
    return std::nullopt;
  }
  const std::filesystem::path path = *container / fileName;
  // The file is ours: read as a regular file, never through a link, and decoded as every outside picture is. One
  // lstat a frame gives both its kind and its time.
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    clear();
    return std::nullopt;
  }
  const std::pair<std::int64_t, std::int64_t> modified{status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
  if (image_ && modificationTime_ == modified) {
    return image_;
  }
  ++decodes_;
  const auto data = readRegularFile(QString::fromStdString(path.string()), kMaxImageFileBytes, SymbolicLinks::refuse);
  QImage decoded = data ? decodeImage(*data) : QImage();
  if (decoded.isNull()) {
    return std::nullopt;
  }
  // Converted once here, so wrapping it costs nothing on the frames that follow.
  decoded = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  image_ = gfx::Image::fromQImage(decoded);
  modificationTime_ = modified;
  return image_;
}

}  // namespace vidlark
