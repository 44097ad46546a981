/*
 * draw runs prepare again only when the picture's cacheKey or size changes, then composes for t
 * from the kept pieces.
 */
#include "mainwindow/PreviewImitation.h"

namespace vidlark::mainwindow {

QImage PreviewImitation::draw(const QImage& picture, double t) {
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
    return QImage();
  }
  // prepared_ covers the first call, when key_ and size_ still hold their defaults.
  if (!prepared_ || picture.cacheKey() != key_ || picture.size() != size_) {
    key_ = picture.cacheKey();
    size_ = picture.size();
    prepare(picture.format() == QImage::Format_ARGB32_Premultiplied
                ? picture
                : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    prepared_ = true;
  }
  return compose(t);
}

}  // namespace vidlark::mainwindow
