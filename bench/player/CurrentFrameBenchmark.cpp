// What the compositor pays per frame to ask the video player for its picture. When no new picture arrived the
// kept one is handed out again: no pixel copy, a few nanoseconds, against the hundreds of microseconds a copy of a
// 1280 x 720 BGRA picture would cost. A new picture is a pointer swap in the slot, not a copy either.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/media/PlaybackFrameSlot.h"
#include "playback/VideoPlaybackService.h"
#include "testing/media/BgraTestFrame.h"
#include "tests/support/TestClip.h"

namespace {

using namespace vidlark;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "bench_player";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// A loaded, paused 1280 x 720 video whose preroll picture has arrived.
struct LoadedVideo {
  QTemporaryDir folder;
  std::unique_ptr<VideoPlaybackService> service;

  LoadedVideo() {
    application();
    test::TestClip clip;
    clip.width = kWidth;
    clip.height = kHeight;
    clip.seconds = 0.5;
    clip.withAudio = false;
    const QString path = folder.filePath(QStringLiteral("bench.avi"));
    test::writeTestClip(path.toStdString(), clip);
    service = std::make_unique<VideoPlaybackService>(SharedSettings(nullptr), media::AudioOutput::silent);
    service->load(QUrl::fromLocalFile(path));
    QElapsedTimer waited;
    waited.start();
    while (!service->currentFrame() && waited.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  }
};

void BM_CurrentFrameWithNoNewPicture(benchmark::State& state) {
  LoadedVideo video;
  const auto first = video.service->currentFrame();
  if (!first) {
    state.SkipWithError("the video gave no picture");
    return;
  }
  for (auto _ : state) {
    auto frame = video.service->currentFrame();
    benchmark::DoNotOptimize(frame);
    if (frame->data != first->data) {
      state.SkipWithError("the kept picture was not handed out as it is");
      return;
    }
  }
  state.counters["width"] = first->width;
  state.counters["height"] = first->height;
}
BENCHMARK(BM_CurrentFrameWithNoNewPicture);

// For scale: what a copy of one picture costs.
void BM_CopyOfOnePicture(benchmark::State& state) {
  std::vector<std::uint8_t> source(kWidth * kHeight * 4, 0x80);
  std::vector<std::uint8_t> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_CopyOfOnePicture);

// A new picture: published by the streaming thread, taken by the reader, the pixels shared, not copied.
void BM_NewPictureThroughTheSlot(benchmark::State& state) {
  const media::VideoFrame frame = media::bgraTestFrame(kWidth, kHeight, [](int, int) {
    return std::array{0x80, 0x80, 0x80, 0x80};
  });
  media::PlaybackFrameSlot slot;
  for (auto _ : state) {
    slot.publish(frame);
    auto taken = slot.latest();
    benchmark::DoNotOptimize(taken);
  }
}
BENCHMARK(BM_NewPictureThroughTheSlot);

}  // namespace
