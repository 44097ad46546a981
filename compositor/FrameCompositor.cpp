#include "compositor/FrameCompositor.h"

#include <QImage>

#include <cmath>
#include <cstring>

#include "bar/LowerThirdBarTextThread.h"
#include "effects/VideoEffectPipeline.h"
#include "overlay/RoundedCornerBoxStyle.h"
#include "platform/gfx/PixelRect.h"
#include "shared/FrameBridge.h"

namespace vidlark {
namespace {

// Seconds between 1970-01-01 and 2001-01-01 UTC.
constexpr double kReferenceDateOffset = 978307200.0;

gfx::Image wrap(const media::VideoFrame& frame) {
  if (!frame.isValid()) {
    return gfx::Image::empty();
  }
  return gfx::Image::fromBGRA8(frame.data, frame.width, frame.height, frame.stride, frame.owner);
}

// The content scaled to `fraction` of the frame width and moved to the origin, with its size.
struct ScaledContent {
  gfx::Image image;
  double width = 0;
  double height = 0;
};
std::optional<ScaledContent> scaleToFraction(const gfx::Image& image, double fraction) {
  const gfx::Rect extent = image.extent();
  if (extent.isEmpty() || extent.isInfinite()) {
    return std::nullopt;
  }
  const double scale = kFrameWidth * fraction / extent.width;
  const gfx::Image scaled = image.transformed(gfx::Affine::scale(scale, scale));
  const gfx::Rect s = scaled.extent();
  return ScaledContent{scaled.transformed(gfx::Affine::translation(-s.x, -s.y)), s.width, s.height};
}

bool everyPixelOpaque(const QImage& image) {
  if (!image.hasAlphaChannel()) {
    return true;
  }
  if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32) {
    return false;
  }
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) != 255) {
        return false;
      }
    }
  }
  return true;
}

std::unique_ptr<dispatch::SerialQueue> pieceQueueFor(const FrameCompositor::Options& options) {
  if (options.keptAssetsAtOnce || options.keptAssetExecutor) {
    return nullptr;
  }
  return std::make_unique<dispatch::SerialQueue>("vidlark.keptAssets");
}

}  // namespace

FrameCompositor::FrameCompositor() : FrameCompositor(Options{}) {}

FrameCompositor::FrameCompositor(Options options)
    : options_(std::move(options)),
      settings_(options_.suite ? SharedSettings(options_.suite) : SharedSettings()),
      context_(options_.threads),
      pieceQueue_(pieceQueueFor(options_)),
      effectState_(options_.threads,
                   options_.keptAssetsAtOnce ? effects::KeptAssetMaker::Executor()
                   : pieceQueue_
                       ? [queue = pieceQueue_.get()](effects::KeptAssetMaker::Job job) { queue->async(std::move(job)); }
                       : options_.keptAssetExecutor),
      renderThread_([this](const media::VideoFrame& frame) { renderFrame(frame); }) {
  if (!options_.frameTime) {
    options_.frameTime = [] { return FrameBridge::wallClockNow() - kReferenceDateOffset; };
  }
  if (!options_.container) {
    options_.container = [] { return SharedSettings::containerURL(); };
  }
  if (!options_.boxStyle) {
    BoxStyleCache::Options cache;
    cache.threads = options_.threads;
    options_.boxStyle = std::make_shared<RoundedCornerBoxStyle>(cache);
  }
  if (!options_.effects) {
    options_.effects = effects::applyVideoEffect;
  }
  if (!options_.bar) {
    // The bar keeps its texts, tiles and fill between frames, and gives back the same bitmap while nothing in it
    // changes. An opaque one goes into the frame as its own bytes; one the picture shows through is decoded once
    // per bitmap and kept. Used on the render thread only.
    struct KeptBar {
      qint64 bitmap = 0;
      BarLayer layer;
    };
    LowerThirdBar::TextMaker maker = options_.barTextMaker;
    if (!maker && !options_.keptAssetsAtOnce) {
      maker = LowerThirdBarTextThread::maker();
    }
    auto bar = std::make_shared<LowerThirdBar>(LowerThirdBar::systemReferenceClock(), text::FontTable::standard(),
                                               std::move(maker));
    auto kept = std::make_shared<KeptBar>();
    options_.bar = [this, bar, kept](const SharedSettings& settings, double textLift) {
      const QImage image = bar->render(LowerThirdBarSettings::read(settings), textLift);
      if (image.isNull()) {
        return BarLayer{};
      }
      if (bar->lastFrameOpaque()) {
        kept->layer = BarLayer{};
        return BarLayer{gfx::Image::fromQImage(image), true, image};
      }
      if (image.cacheKey() != kept->bitmap || kept->layer.image.isEmpty()) {
        kept->layer.image =
            context_.renderToImage(gfx::Image::fromQImage(image), {0, 0, image.width(), image.height()});
        kept->layer.opaque = everyPixelOpaque(image);
        kept->bitmap = image.cacheKey();
      }
      return kept->layer;
    };
  }
}

FrameCompositor::~FrameCompositor() {
  // A piece asked for and not begun is not needed any more; the one being made is finished when the queue goes.
  if (pieceQueue_) {
    pieceQueue_->cancelPending();
  }
}

bool FrameCompositor::hasFrameBuffer() const {
  std::lock_guard lock(mutex_);
  return buffer_ != nullptr;
}

void FrameCompositor::setFrameBuffer(SharedFrameBuffer buffer) {
  auto shared = std::make_shared<SharedFrameBuffer>(std::move(buffer));
  std::lock_guard lock(mutex_);
  buffer_ = std::move(shared);
}

void FrameCompositor::setVideoSource(std::weak_ptr<VideoFrameSource> source) {
  std::lock_guard lock(mutex_);
  videoSource_ = std::move(source);
}

void FrameCompositor::setFramePublishedHandler(std::function<void()> handler) {
  std::lock_guard lock(handlerMutex_);  // waits for a call in progress
  published_ = std::move(handler);
}

void FrameCompositor::submit(media::VideoFrame frame) {
  renderThread_.submit(std::move(frame));
}

gfx::Image FrameCompositor::composeLayers(const media::VideoFrame& frame, QImage* barRows) {
  // Camera picture, aspect-filled and never cropped before the last step.
  const gfx::Image camera = aspectFill(wrap(frame), kFrameWidth, kFrameHeight);

  // Base picture: the video's, while the player has one.
  std::shared_ptr<VideoFrameSource> video;
  {
    std::lock_guard lock(mutex_);
    video = videoSource_.lock();
  }
  gfx::Image base = camera;
  bool videoMode = false;
  if (video) {
    if (const std::optional<media::VideoFrame> picture = video->currentFrame(); picture && picture->isValid()) {
      base = aspectFill(wrap(*picture), kFrameWidth, kFrameHeight);
      videoMode = true;
    }
  }

  const FrameLayout layout = frameLayout(settings_.plainBoolean(SharedSettingsKey::lowerThirdEnabled),
                                         settings_.lowerThirdGoogleMeetSafeArea());
  const VideoEffect effect = settings_.videoEffect();
  const double t = options_.frameTime();

  if (effect != VideoEffect::none) {
    base = options_.effects(effect, base, t, layout.barReserve, effectState_);
  }
  base = cornerLayer(base, camera, videoMode, layout, settings_);
  if (layout.barOn) {
    const BarLayer bar = options_.bar(settings_, layout.textLift);
    const gfx::Rect covered = bar.image.extent();
    const double top = covered.maxY();
    if (bar.opaque && !covered.isEmpty() && covered.minX() <= 0 && covered.maxX() >= kFrameWidth &&
        covered.minY() <= 0 && top == std::floor(top) && top <= kFrameHeight) {
      // Nothing under an opaque bar shows: the effect and the corner layer are not worked out there, and the bar's
      // rows go to the frame as they are (as bytes when it has them).
      if (barRows && bar.rows.width() == kFrameWidth && bar.rows.height() == static_cast<int>(top) &&
          bar.rows.format() == QImage::Format_ARGB32_Premultiplied) {
        *barRows = bar.rows;
      } else {
        base = base.withBandBelow(bar.image, static_cast<int>(top));
      }
    } else {
      base = bar.image.compositedOver(base);
    }
  }
  return base.cropped({0, 0, kFrameWidth, kFrameHeight});
}

gfx::Image FrameCompositor::cornerLayer(const gfx::Image& base, const gfx::Image& camera, bool videoMode,
                                        const FrameLayout& layout, const SharedSettings& settings) {
  if (videoMode) {
    if (!settings.plainBoolean(SharedSettingsKey::videoCameraPiPEnabled)) {
      return base;
    }
    const double fraction =
        saneWidthFraction(settings.videoCameraPiPWidthFraction(), SharedSettings::defaultVideoCameraPiPWidthFraction);
    const std::optional<ScaledContent> content = scaleToFraction(camera, fraction);
    if (!content) {
      return base;
    }
    const CornerBox box =
        options_.boxStyle->pictureInPictureFrame(content->image, content->width, content->height, settings);
    const gfx::Point origin = cornerBoxOrigin(settings.videoCameraPiPPlacement(), box.width, box.height, layout);
    return box.image.transformed(gfx::Affine::translation(origin.x, origin.y)).compositedOver(base);
  }

  if (!settings.overlayImageEnabled()) {
    return base;
  }
  const std::optional<gfx::Image> overlay = overlayCache_.load(options_.container());
  if (!overlay) {
    return base;
  }
  FloatingImageOptions floating;
  floating.corner = settings.overlayPlacement();
  floating.fullScreen = settings.plainBoolean(SharedSettingsKey::isOverlayFullScreen);
  floating.fancyMode = settings.plainBoolean(SharedSettingsKey::fancyModeEnabled);
  floating.borderWidth = settings.overlayBorderEnabled() ? 3 : 0;
  const double fraction =
      saneWidthFraction(settings.overlayWidthFraction(), SharedSettings::defaultOverlayWidthFraction);
  const gfx::Image box = floatingBox(*overlay, floating, fraction, layout, settings);
  return box.compositedOver(base);
}

gfx::Image FrameCompositor::floatingBox(const gfx::Image& overlay, const FloatingImageOptions& floating,
                                        double fraction, const FrameLayout& layout, const SharedSettings& settings) {
  const QString borderColor = settings.overlayBorderColorHex();
  if (options_.keepFloatingBox && keptFloating_) {
    const KeptFloatingBox& kept = *keptFloating_;
    if (kept.overlay.node() == overlay.node() && kept.fraction == fraction && kept.options == floating &&
        kept.borderColor == borderColor && kept.barReserve == layout.barReserve && kept.topInset == layout.topInset) {
      return kept.placed;
    }
  }
  keptFloating_.reset();
  const std::optional<ScaledContent> content = scaleToFraction(overlay, fraction);
  if (!content) {
    return gfx::Image::empty();
  }
  // Where the floating image's styling (border, rounding, shadow, Fancy Mode) is applied.
  const CornerBox box =
      options_.boxStyle->floatingImageFrame(content->image, content->width, content->height, floating, settings);
  const gfx::Point origin = floating.fullScreen ? fullScreenBoxOrigin(box.width, box.height, layout)
                                                : cornerBoxOrigin(floating.corner, box.width, box.height, layout);
  const gfx::Image placed = box.image.transformed(gfx::Affine::translation(origin.x, origin.y));
  if (!options_.keepFloatingBox) {
    return placed;
  }
  // Only what the frame shows is worked out: the final crop cuts the rest.
  const gfx::PixelRect area = gfx::PixelRect::coveringPixels(placed.extent())
                                  .intersected(gfx::PixelRect::centresInside({0, 0, kFrameWidth, kFrameHeight}));
  const gfx::Image pixels = area.isEmpty() ? gfx::Image::empty() : context_.renderToImage(placed, area);
  keptFloating_ = KeptFloatingBox{overlay, fraction, floating, borderColor, layout.barReserve, layout.topInset, pixels};
  return pixels;
}

void FrameCompositor::renderFrame(const media::VideoFrame& frame) {
  std::shared_ptr<SharedFrameBuffer> buffer;
  {
    std::lock_guard lock(mutex_);
    buffer = buffer_;
  }
  if (!buffer) {
    return;  // no mapping yet: no picture, no count, no record, no tick
  }
  QImage barRows;
  const gfx::Image picture = composeLayers(frame, &barRows);
  // The render (milliseconds) goes into our own pixels; frame.raw is locked only for the copy of the result, so
  // the extension's reads almost never find it busy. An opaque bar's rows are its own bytes, copied under the rows
  // the render works out.
  rendered_.resize(FrameBridge::bufferLength);
  const int barHeight = barRows.isNull() ? 0 : barRows.height();
  context_.render(picture, {0, static_cast<double>(barHeight), kFrameWidth, kFrameHeight - barHeight}, rendered_.data(),
                  static_cast<std::ptrdiff_t>(FrameBridge::bytesPerRow));
  for (int row = 0; row < barHeight; ++row) {
    std::memcpy(rendered_.data() + (static_cast<int>(kFrameHeight) - barHeight + row) * FrameBridge::bytesPerRow,
                barRows.constScanLine(row), FrameBridge::bytesPerRow);
  }
  const std::uint64_t generation = generation_.load() + 1;
  if (!buffer->writeFrame(rendered_.data(), generation, FrameBridge::wallClockNow())) {
    return;  // a reader holds the buffer too long: skip this frame rather than tear it
  }
  generation_.store(generation);
  std::lock_guard lock(handlerMutex_);
  if (published_) {
    published_();
  }
}

}  // namespace vidlark
