#include "platform/text/GlyphCache.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <mutex>
#include <set>

#include "platform/log/Logger.h"

namespace vidlark::text {

namespace {

// Enough for every glyph of every layer at its sizes; a frame that asks for more starts over.
constexpr std::size_t kMaxMasks = 8192;
constexpr std::size_t kMaxOutlines = 16384;

const log::Logger& logger() {
  static const log::Logger instance("com.wexton.Vidlark", "Text");
  return instance;
}

bool isColourFont(const QRawFont& raw) {
  return !raw.fontTable("CBDT").isEmpty() || !raw.fontTable("COLR").isEmpty() || !raw.fontTable("sbix").isEmpty();
}

// The family a colour font file registers as; empty when it cannot be registered. Registered once per process.
QString registeredFamily(const std::string& file) {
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

void warnOnce(const std::string& file) {
  static std::mutex mutex;
  static std::set<std::string> warned;
  std::lock_guard lock(mutex);
  if (warned.insert(file).second) {
    logger().error("font file does not load: " + file);
  }
}

std::uint16_t readU16(const QByteArray& table, qsizetype offset) {
  if (offset < 0 || offset + 2 > table.size()) {
    return 0;
  }
  return static_cast<std::uint16_t>((static_cast<std::uint8_t>(table[offset]) << 8) |
                                    static_cast<std::uint8_t>(table[offset + 1]));
}

// The advance of every glyph from 'hhea' and 'hmtx'; glyphs past the last full metric share its advance.
std::vector<std::uint16_t> readAdvances(const QRawFont& raw) {
  QByteArray hhea = raw.fontTable("hhea");
  QByteArray hmtx = raw.fontTable("hmtx");
  std::size_t count = readU16(hhea, 34);
  std::vector<std::uint16_t> advances;
  for (std::size_t i = 0; i < count && static_cast<qsizetype>(4 * i + 2) <= hmtx.size(); ++i) {
    advances.push_back(readU16(hmtx, static_cast<qsizetype>(4 * i)));
  }
  return advances;
}

}  // namespace

double Face::advance(std::uint32_t glyph) const {
  if (advances.empty()) {
    return 0;
  }
  return glyph < advances.size() ? advances[glyph] : advances.back();
}

GlyphCache& GlyphCache::forThisThread() {
  thread_local GlyphCache cache;
  return cache;
}

std::shared_ptr<const Face> GlyphCache::face(const std::string& file) {
  auto found = faces_.find(file);
  if (found != faces_.end()) {
    return found->second;
  }
  std::shared_ptr<Face> loaded;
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
    loaded->advances = readAdvances(raw);
    loaded->key = nextKey_++;
    if (isColourFont(raw)) {
      QString family = registeredFamily(file);
      if (family.isEmpty()) {
        loaded.reset();
      } else {
        loaded->colour = true;
        loaded->colourFont = QFont(family);
        loaded->colourFont.setPixelSize(static_cast<int>(kColourReferenceSize));
        loaded->colourFont.setStyleStrategy(QFont::NoFontMerging);
      }
    }
  }
  if (!loaded) {
    warnOnce(file);
  }
  faces_.emplace(file, loaded);
  return loaded;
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
  outline.path = face.raw.pathForGlyph(glyph);
  outline.bounds = outline.path.isEmpty() ? QRectF() : outline.path.boundingRect();
  return outlines_.emplace(key, std::move(outline)).first->second;
}

const GlyphMask& GlyphCache::mask(const Face& face, double pixelSize, std::uint32_t glyph, int phaseX, int phaseY) {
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
    QPointF phase(phaseX / 4.0, phaseY / 4.0);
    double scale = pixelSize / face.unitsPerEm;
    QRectF bounds(glyphOutline.bounds.left() * scale + phase.x(), glyphOutline.bounds.top() * scale + phase.y(),
                  glyphOutline.bounds.width() * scale, glyphOutline.bounds.height() * scale);
    mask.x = static_cast<int>(std::floor(bounds.left()));
    mask.y = static_cast<int>(std::floor(bounds.top()));
    mask.width = static_cast<int>(std::ceil(bounds.right())) - mask.x;
    mask.height = static_cast<int>(std::ceil(bounds.bottom())) - mask.y;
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
  ++masksRendered_;
  return masks_.emplace(key, std::move(mask)).first->second;
}

void GlyphCache::clear() {
  masks_.clear();
  outlines_.clear();
  faces_.clear();
}

}  // namespace vidlark::text
