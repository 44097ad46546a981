#pragma once

#include <QImage>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "bar/LowerThirdBar.h"
#include "compositor/CameraFrameSink.h"
#include "compositor/CompositorGeometry.h"
#include "compositor/FrameRenderThread.h"
#include "effects/EffectState.h"
#include "effects/VideoEffect.h"
#include "overlay/CornerBoxStyle.h"
#include "overlay/OverlayImageCache.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "settings/SharedSettings.h"

namespace vidlark {

// Turns every camera frame into the finished 1280 x 720 picture and publishes it through the shared frame buffer.
// Frames are rendered on a render thread of its own, the newest only; each one reads the settings afresh and runs,
// in order: aspect fill of the camera picture, the video picture as the base when the player has one, the effect,
// the corner layer (the camera box over a video, or the floating image over the camera), the lower-third bar, the
// crop to the frame, the render into the compositor's own pixels, their copy into frame.raw with the state record
// under the writer's lock, the generation and the published-frame handler.
class FrameCompositor final : public CameraFrameSink {
 public:
  // The effect of the frame; `state` is what the effects keep between frames (the compositor's own).
  using EffectRenderer = std::function<gfx::Image(VideoEffect effect, const gfx::Image& picture, double time,
                                                  double barReserve, effects::EffectState& state)>;
  // The bar bitmap for this frame, lowest row at y = 0 (1280 x (83 + text lift)); empty when it cannot be made.
  // `opaque`: every pixel of it is fully opaque, so that nothing under it needs to be worked out. `rows`, when the
  // bar has them: the same pixels in the frame's own format (BGRA8, premultiplied, sRGB, top row first, 1280
  // wide), so that an opaque bar's rows go into the frame as bytes, never converted.
  struct BarLayer {
    gfx::Image image;
    bool opaque = false;
    QImage rows;
  };
  using BarRenderer = std::function<BarLayer(const SharedSettings& settings, double textLift)>;

  struct Options {
    int threads = 2;                                 // the render's worker threads, the render thread included
    std::shared_ptr<settings::SettingsStore> suite;  // the app-group suite; the process's own when empty
    std::function<double()> frameTime;               // t: seconds since 2001-01-01 UTC; the wall clock by default
    std::function<std::optional<std::filesystem::path>()> container;  // the app-group container
    std::shared_ptr<const CornerBoxStyle> boxStyle;                   // RoundedCornerBoxStyle by default
    EffectRenderer effects;                                           // the effect pipeline by default
    BarRenderer bar;                                                  // the lower-third bar (LowerThirdBar) by default
    // Where the default bar lays out and draws a new text (LowerThirdBar::TextMaker); empty: on a thread of its own
    // (at once with keptAssetsAtOnce). Until the text is ready the bar keeps the one it showed.
    LowerThirdBar::TextMaker barTextMaker;
    // The floating image's box, placed, is worked out once and kept while its inputs stay the same; off, it is
    // built and sampled afresh every frame (for measuring that build).
    bool keepFloatingBox = true;
    // Where the patterns and layers that effects keep for many frames are made (effects::KeptAssetMaker); empty: on
    // a queue of the compositor's own. Until an effect's pieces are made, its frames go out without it, so that a
    // newly chosen effect never holds the camera.
    effects::KeptAssetMaker::Executor keptAssetExecutor;
    // Makes them, and the bar's new texts, instead in the frame that first needs them (to compare or time whole
    // frames).
    bool keptAssetsAtOnce = false;
  };

  FrameCompositor();
  explicit FrameCompositor(Options options);
  // Joins the render thread.
  ~FrameCompositor() override;

  bool hasFrameBuffer() const override;
  void setFrameBuffer(SharedFrameBuffer buffer) override;
  void setVideoSource(std::weak_ptr<VideoFrameSource> source) override;
  void setFramePublishedHandler(std::function<void()> handler) override;
  void submit(media::VideoFrame frame) override;
  std::uint64_t generation() const override { return generation_.load(); }

  // The whole frame road for one camera frame, on the calling thread (the render thread calls it; so do tests and
  // benchmarks, never at the same time as the render thread).
  void renderFrame(const media::VideoFrame& frame);
  // Steps up to the final crop, without touching the buffer.
  gfx::Image compose(const media::VideoFrame& frame) { return composeLayers(frame, nullptr); }

  // Blocks until the render thread has nothing left to do.
  void waitUntilIdle() { renderThread_.waitUntilIdle(); }
  std::uint64_t framesDropped() const { return renderThread_.framesDropped(); }
  const OverlayImageCache& overlayCache() const { return overlayCache_; }

 private:
  // With `barRows`, an opaque bar that has rows of its own is left out of the picture and its rows are handed back
  // there instead, for the render to copy under the picture's rows.
  gfx::Image composeLayers(const media::VideoFrame& frame, QImage* barRows);
  gfx::Image cornerLayer(const gfx::Image& base, const gfx::Image& camera, bool videoMode, const FrameLayout& layout,
                         const SharedSettings& settings);

  // The floating image's finished box in its place, as pixels of its own over the part of the frame it covers: it
  // changes only with the image, its size, its styling and the bar and safe-area layout, so a steady box costs one
  // blend a frame instead of its whole build, tilt and resampling.
  struct KeptFloatingBox {
    gfx::Image overlay;  // held, so that no other image can take its place under the same identity
    double fraction = 0;
    FloatingImageOptions options;
    QString borderColor;
    double barReserve = 0;
    double topInset = 0;
    gfx::Image placed;
  };
  gfx::Image floatingBox(const gfx::Image& overlay, const FloatingImageOptions& floating, double fraction,
                         const FrameLayout& layout, const SharedSettings& settings);

  Options options_;
  SharedSettings settings_;
  gfx::Context context_;
  OverlayImageCache overlayCache_;
  std::unique_ptr<dispatch::SerialQueue> pieceQueue_;  // the default executor of the kept pieces
  effects::EffectState effectState_;                   // render thread only
  std::optional<KeptFloatingBox> keptFloating_;        // render thread only
  std::vector<std::uint8_t> rendered_;  // render thread only: the finished frame before it goes to frame.raw
  std::atomic<std::uint64_t> generation_{0};

  mutable std::mutex mutex_;  // the buffer and the video source handed over from other threads
  std::shared_ptr<SharedFrameBuffer> buffer_;
  std::weak_ptr<VideoFrameSource> videoSource_;
  std::mutex handlerMutex_;
  std::function<void()> published_;

  FrameRenderThread renderThread_;  // last: stopped first
};

}  // namespace vidlark
