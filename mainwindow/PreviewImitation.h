#pragma once

#include <QImage>
#include <QSize>

namespace vidlark::mainwindow {

// One effect imitation of the preview. draw() gives the imitation of `picture` at clock value t, as large as the
// picture (one point per pixel). Whatever does not depend on t is made once per picture and size by prepare() and
// kept; compose() only moves, tints and lays those pieces together, so the result for a given t is the same
// whichever t came before.
class PreviewImitation {
 public:
  virtual ~PreviewImitation() = default;

  // A null image for an empty picture.
  QImage draw(const QImage& picture, double t);

 protected:
  // `picture` is Format_ARGB32_Premultiplied and not empty.
  virtual void prepare(const QImage& picture) = 0;
  virtual QImage compose(double t) = 0;

  QSize size() const { return size_; }

 private:
  qint64 key_ = 0;
  QSize size_;
  bool prepared_ = false;
};

}  // namespace vidlark::mainwindow
