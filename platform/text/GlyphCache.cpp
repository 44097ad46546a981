/*
 * Keeps one cache per thread for faces, glyph outlines and rendered glyph images. Faces are loaded
 * once per file, or once per font that Qt's layout produced, and each receives an integer key.
 * Outlines are cached by face key and glyph. Masks, colour images and blurred shadow masks are
 * cached by face key, pixel size, glyph and quarter-pixel phase (plus the blur radius for
 * shadows). Each image cache is emptied whole once it reaches its limit. Font registration and
 * load warnings are shared across threads behind mutexes.
 */
#include "platform/text/GlyphCache.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "platform/log/Logger.h"

namespace vidlark::text {

namespace {

// Enough for every glyph of every layer at its sizes; a frame that asks for more starts over.
constexpr std::size_t kMaxMasks = 8192;
// Reaching a limit clears the whole map, so a reference returned earlier stays valid only until
// the next call that can insert into the same map.
constexpr std::size_t kMaxOutlines = 16384;
constexpr std::size_t kMaxColourGlyphs = 512;

const log::Logger& logger() {
  static const log::Logger instance("com.wexton.Vidlark", "Text");
  return instance;
}

// Any one of the three colour tables (bitmap, layered or sbix) marks the face as colour. A face
// with outline tables only does not count.
bool isColourFont(const QRawFont& raw) {
  return !raw.fontTable("CBDT").isEmpty() || !raw.fontTable("COLR").isEmpty() || !raw.fontTable("sbix").isEmpty();
}

}  // namespace

QString registeredFamily(const std::string& file) {
  // Shared by every thread's cache, which is why the mutex is needed. A failed registration is
  // stored as an empty family, so a bad file is never registered twice.
  static std::mutex mutex;
  static std::map<std::string, QString> families;
  std::lock_guard lock(mutex);
  auto found = families.find(file);
  if (found != families.end()) {
    return found->second;
  }
  int id = QFontDatabase::addApplicationFont(QString::fromStdString(file));
  QString family = id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
  families.emplace(file, family);
  return family;
}

namespace {

void warnOnce(const std::string& file) {
  static std::mutex mutex;
  static std::set<std::string> warned;
  std::lock_guard lock(mutex);
  // insert reports whether the file is new, so each file is logged at most once per process, even
  // when several threads fail on it.
  if (warned.insert(file).second) {
    logger().error("font file does not load: " + file);
  }
}

// A box in the face's units for a glyph the face cannot draw: an outline inside the glyph's advance, as tall as a
// capital, so that the place of a character no font has stays visible.
QPainterPath missingGlyphBox(const Face& face, std::uint32_t glyph) {
  // Example with em 1000 and advance 600: inset 60, stroke 50, right = max(540, 360) = 540. The
  // outer box spans x 60 to 540 and y -700 to 0, and the inner box spans 110 to 490 and -650 to
  // -50. With the path's default odd-even fill the inner box cuts a hole, leaving a frame 50 units
  // thick. A missing advance counts as half an em.
  const double em = face.unitsPerEm;
  const QList<QPointF> advances = face.raw.advancesForGlyphIndexes(QList<quint32>{glyph});
  const double advance = advances.isEmpty() ? 0.5 * em : advances.front().x();
  const double inset = 0.06 * em;
  const double stroke = 0.05 * em;
  const double right = std::max(advance - inset, inset + 0.3 * em);
  QPainterPath box;
  box.addRect(QRectF(QPointF(inset, -0.7 * em), QPointF(right, 0)));
  box.addRect(QRectF(QPointF(inset + stroke, -0.7 * em + stroke), QPointF(right - stroke, -stroke)));
  return box;
}

}  // namespace

GlyphCache& GlyphCache::forThisThread() {
  // thread_local gives each thread its own cache, which is released when the thread ends.
  thread_local GlyphCache cache;
  return cache;
}

std::shared_ptr<const Face> GlyphCache::face(const std::string& file) {
  auto found = faces_.find(file);
  if (found != faces_.end()) {
    return found->second;
  }
  std::shared_ptr<Face> loaded;
  // The face is first opened at 12 pixels only to read its units per em. It is then reopened at
  // that many pixels, so one pixel equals one font unit.
  QRawFont probe(QString::fromStdString(file), 12, QFont::PreferNoHinting);
  QRawFont raw;
  if (probe.isValid() && probe.unitsPerEm() > 0) {
    raw = QRawFont(QString::fromStdString(file), probe.unitsPerEm(), QFont::PreferNoHinting);
  }
  if (raw.isValid()) {
    loaded = std::make_shared<Face>();
    loaded->file = file;
    loaded->raw = raw;
    loaded->unitsPerEm = raw.unitsPerEm();
    // Keys come from this thread's counter, so a face's key stays unique even after clear(),
    // because nextKey_ is never reset.
    loaded->key = nextKey_++;
    loaded->colour = isColourFont(raw);
    // Qt's layout finds faces by family, so the file must be in its font database.
    loaded->family = registeredFamily(file);
    if (loaded->family.isEmpty()) {
      loaded.reset();
    }
  }
  if (!loaded) {
    warnOnce(file);
  }
  // A null result is cached as well, so a file that failed returns null at once on later calls,
  // without another load attempt or warning.
  faces_.emplace(file, loaded);
  return loaded;
}

std::shared_ptr<const Face> GlyphCache::face(const QRawFont& laidOut) {
  // Faces of one family and style from different files differ in their tables.
  QByteArray key = laidOut.familyName().toUtf8() + '\0' + laidOut.styleName().toUtf8() + '\0' +
                   QByteArray::number(laidOut.weight()) + '\0' + QByteArray::number(laidOut.pixelSize()) + '\0' +
                   laidOut.fontTable("head");
  auto found = laidOutFaces_.find(key);
  if (found != laidOutFaces_.end()) {
    return found->second;
  }
  auto made = std::make_shared<Face>();
  made->family = laidOut.familyName();
  made->raw = laidOut;
  // The face is taken at the size the line was laid out in, so scaling by pixelSize / unitsPerEm
  // carries layout pixels to target pixels.
  made->unitsPerEm = laidOut.pixelSize();
  made->colour = isColourFont(laidOut);
  made->key = nextKey_++;
  // A linear scan that links the laid-out face to a file-loaded face with the same family, style
  // and head table. When none matches, the file stays empty.
  for (const auto& [file, known] : faces_) {
    if (known && known->family == made->family && known->raw.styleName() == laidOut.styleName() &&
        known->raw.fontTable("head") == laidOut.fontTable("head")) {
      made->file = file;
      break;
    }
  }
  return laidOutFaces_.emplace(std::move(key), std::move(made)).first->second;
}

const GlyphOutline& GlyphCache::outline(const Face& face, std::uint32_t glyph) {
  auto key = std::make_pair(face.key, glyph);
  auto found = outlines_.find(key);
  if (found != outlines_.end()) {
    return found->second;
  }
  if (outlines_.size() >= kMaxOutlines) {
    outlines_.clear();
  }
  GlyphOutline outline;
  // Colour faces get an empty path, because their glyphs are drawn as images instead.
  outline.path = face.colour ? QPainterPath() : face.raw.pathForGlyph(glyph);
  // Only glyph 0, the missing glyph, gets a box. Other glyphs with no outline, such as a space,
  // stay empty and draw nothing.
  if (outline.path.isEmpty() && glyph == 0 && !face.colour) {
    outline.path = missingGlyphBox(face, glyph);
  }
  outline.bounds = outline.path.isEmpty() ? QRectF() : outline.path.boundingRect();
  return outlines_.emplace(key, std::move(outline)).first->second;
}

const GlyphMask& GlyphCache::mask(const Face& face, double pixelSize, std::uint32_t glyph, int phaseX, int phaseY) {
  // Counted before the lookup, so every request adds one, whether it hits the cache or not.
  ++glyphImagesUsed_;
  auto key = std::make_tuple(face.key, pixelSize, glyph, phaseX, phaseY);
  auto found = masks_.find(key);
  if (found != masks_.end()) {
    return found->second;
  }
  if (masks_.size() >= kMaxMasks) {
    masks_.clear();
  }
  const GlyphOutline& glyphOutline = outline(face, glyph);
  GlyphMask mask;
  if (!glyphOutline.path.isEmpty()) {
    // A phase counts quarter pixels: phase 2 shifts the glyph by 0.5 pixels. Example: left bound
    // 50 units at 24 pixels per 1000 units is 1.2 pixels, plus 0.5 gives 1.7, so x = 1.
    QPointF phase(phaseX / 4.0, phaseY / 4.0);
    double scale = pixelSize / face.unitsPerEm;
    QRectF bounds(glyphOutline.bounds.left() * scale + phase.x(), glyphOutline.bounds.top() * scale + phase.y(),
                  glyphOutline.bounds.width() * scale, glyphOutline.bounds.height() * scale);
    mask.x = static_cast<int>(std::floor(bounds.left()));
    mask.y = static_cast<int>(std::floor(bounds.top()));
    mask.width = static_cast<int>(std::ceil(bounds.right())) - mask.x;
    mask.height = static_cast<int>(std::ceil(bounds.bottom())) - mask.y;
    // The image covers every pixel the scaled bounds touch: floor of the left and top, ceil of the
    // right and bottom.
    QImage image(mask.width, mask.height, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
      image.fill(Qt::transparent);
      {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(phase.x() - mask.x, phase.y() - mask.y);
        painter.scale(scale, scale);
        painter.fillPath(glyphOutline.path, Qt::black);
      }
      mask.alpha.resize(static_cast<std::size_t>(mask.width) * mask.height);
      for (int row = 0; row < mask.height; ++row) {
        // The glyph is painted in opaque black, so the alpha of each pixel is its coverage.
        auto line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int column = 0; column < mask.width; ++column) {
          mask.alpha[static_cast<std::size_t>(row) * mask.width + column] =
              static_cast<std::uint8_t>(qAlpha(line[column]));
        }
      }
    } else {
      mask = GlyphMask{};
    }
  }
  // Counted even when the path is empty, in which case a zero-sized mask is cached.
  ++masksRendered_;
  return masks_.emplace(key, std::move(mask)).first->second;
}

const ColourGlyph& GlyphCache::colourGlyph(const Face& face, double pixelSize, std::uint32_t glyph, int phaseX,
                                           int phaseY) {
  ++glyphImagesUsed_;
  auto key = std::make_tuple(face.key, pixelSize, glyph, phaseX, phaseY);
  auto found = colourGlyphs_.find(key);
  if (found != colourGlyphs_.end()) {
    return found->second;
  }
  if (colourGlyphs_.size() >= kMaxColourGlyphs) {
    colourGlyphs_.clear();
  }
  ColourGlyph made;
  QRawFont sized = face.raw;
  // The raw face is copied and resized to the target size, because a colour glyph has no outline
  // to scale.
  sized.setPixelSize(pixelSize);
  QRectF bounds = sized.boundingRect(glyph);
  if (bounds.isEmpty()) {
    // A glyph with empty bounds falls back to a box as wide as its advance and as tall as ascent
    // plus descent, so it still has room to draw.
    const QList<QPointF> advances = sized.advancesForGlyphIndexes(QList<quint32>{glyph});
    bounds = QRectF(0, -sized.ascent(), advances.isEmpty() ? pixelSize : advances.front().x(),
                    sized.ascent() + sized.descent());
  }
  const QPointF phase(phaseX / 4.0, phaseY / 4.0);
  // One pixel of margin on each side catches antialiasing that falls outside the reported bounds.
  made.x = static_cast<int>(std::floor(bounds.left() + phase.x())) - 1;
  made.y = static_cast<int>(std::floor(bounds.top() + phase.y())) - 1;
  const int width = static_cast<int>(std::ceil(bounds.right() + phase.x())) + 1 - made.x;
  const int height = static_cast<int>(std::ceil(bounds.bottom() + phase.y())) + 1 - made.y;
  // A size outside 1 to 4096 pixels leaves the image null. The null entry is still cached, and
  // drawColourImage skips it.
  if (width > 0 && height > 0 && width <= 4096 && height <= 4096) {
    made.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!made.image.isNull()) {
      made.image.fill(Qt::transparent);
      QGlyphRun run;
      run.setRawFont(sized);
      run.setGlyphIndexes({glyph});
      run.setPositions({QPointF(0, 0)});
      QPainter painter(&made.image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawGlyphRun(QPointF(phase.x() - made.x, phase.y() - made.y), run);
    }
  }
  return colourGlyphs_.emplace(key, std::move(made)).first->second;
}

const GlyphMask& GlyphCache::shadowMask(const Face& face, double pixelSize, std::uint32_t glyph, int phaseX, int phaseY,
                                        double blurRadius) {
  ++glyphImagesUsed_;
  auto key = std::make_tuple(face.key, pixelSize, glyph, phaseX, phaseY, blurRadius);
  auto found = shadowMasks_.find(key);
  if (found != shadowMasks_.end()) {
    return found->second;
  }
  if (shadowMasks_.size() >= kMaxMasks) {
    shadowMasks_.clear();
  }
  // The coverage to blur, as a mask.
  GlyphMask source;
  if (face.colour) {
    // Also counts as a request in glyphImagesUsed_. The alpha of the colour image stands in for
    // its coverage.
    const ColourGlyph& colour = colourGlyph(face, pixelSize, glyph, phaseX, phaseY);
    source.x = colour.x;
    source.y = colour.y;
    source.width = colour.image.width();
    source.height = colour.image.height();
    source.alpha.resize(static_cast<std::size_t>(source.width) * source.height);
    for (int row = 0; row < source.height; ++row) {
      auto line = reinterpret_cast<const QRgb*>(colour.image.constScanLine(row));
      for (int column = 0; column < source.width; ++column) {
        source.alpha[static_cast<std::size_t>(row) * source.width + column] =
            static_cast<std::uint8_t>(qAlpha(line[column]));
      }
    }
  } else {
    // Copied rather than held by reference, so the mask stays intact even if the masks map is
    // cleared later.
    source = mask(face, pixelSize, glyph, phaseX, phaseY);
  }
  GlyphMask blurred;
  if (source.width > 0 && source.height > 0) {
    const double sigma = std::max(0.0, blurRadius) / 2;
    // Three sigma plus two pixels holds the blur's visible tail. Example: blur 4 gives sigma 2,
    // margin 8, and a 10 by 12 mask grows to 26 by 28.
    const int margin = static_cast<int>(std::ceil(3 * sigma)) + 2;
    cv::Mat coverage = cv::Mat::zeros(source.height + 2 * margin, source.width + 2 * margin, CV_8UC1);
    for (int row = 0; row < source.height; ++row) {
      std::copy_n(source.alpha.data() + static_cast<std::size_t>(row) * source.width, source.width,
                  coverage.ptr<std::uint8_t>(row + margin) + margin);
    }
    // A sigma of 0.05 or less would not visibly blur, so the coverage is only padded.
    if (sigma > 0.05) {
      cv::GaussianBlur(coverage, coverage, cv::Size(0, 0), sigma, sigma, cv::BORDER_CONSTANT);
    }
    blurred.x = source.x - margin;
    blurred.y = source.y - margin;
    blurred.width = coverage.cols;
    blurred.height = coverage.rows;
    // A Mat made by zeros is continuous, so datastart to dataend covers exactly its rows in order.
    blurred.alpha.assign(coverage.datastart, coverage.dataend);
  }
  return shadowMasks_.emplace(key, std::move(blurred)).first->second;
}

void GlyphCache::clear() {
  // Faces are dropped too, but Fonts that still hold their shared_ptr keep them alive. New faces
  // get new keys.
  masks_.clear();
  colourGlyphs_.clear();
  shadowMasks_.clear();
  outlines_.clear();
  faces_.clear();
  laidOutFaces_.clear();
}

}  // namespace vidlark::text
