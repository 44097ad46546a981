#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "platform/gfx/BufferPool.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Evaluator.h"
#include "platform/gfx/Filters.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Kernel.h"
#include "platform/gfx/ScaledCopies.h"
#include "platform/gfx/WorkerPool.h"

// The image engine at the frame size, on 1 and 2 threads (the benchmark argument). Each figure sits next to a
// plain memcpy of the same bytes, measured in the same run: the float frame (1280 x 720 x 16 bytes) for the
// working-space passes, the BGRA frame (x 4 bytes) for the final write.
namespace vidlark::gfx {
namespace {

constexpr int kW = 1280;
constexpr int kH = 720;
const Rect kFrame{0, 0, kW, kH};

Image testPicture() {
  std::vector<Pixel> pixels(static_cast<std::size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const float v = 0.5f + 0.5f * std::sin(x * 0.05f) * std::cos(y * 0.07f);
      pixels[static_cast<std::size_t>(y) * kW + x] = {v, v * 0.8f, 1 - v, 1};
    }
  }
  return Image::fromPixels(kW, kH, std::move(pixels));
}

const Image& picture() {
  static const Image p = testPicture();
  return p;
}

// Evaluates the image over the frame into working-space memory (no encoding), as a step inside a frame would.
void evaluateLoop(benchmark::State& state, const Image& image) {
  WorkerPool pool(static_cast<int>(state.range(0)));
  BufferPool buffers;
  for (auto _ : state) {
    detail::EvalContext ctx(pool, buffers);
    detail::Evaluator evaluator(ctx);
    Tile t = evaluator.evaluate(image.node(), {0, 0, kW, kH});
    benchmark::DoNotOptimize(t.data);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH * 16);
}

// Twelve short jobs back to back, as a frame's passes come: each splits 720 rows of light work (about 0.1 ms of one
// thread's time in all) over the pool. What the helpers' hand-over costs shows as the gap between 1 and 2 threads.
void BM_ShortJobs(benchmark::State& state) {
  WorkerPool pool(static_cast<int>(state.range(0)));
  std::vector<float> rows(static_cast<std::size_t>(kH) * 64, 1.0f);
  const std::function<void(int, int)> body = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* r = rows.data() + static_cast<std::size_t>(y) * 64;
      for (int k = 0; k < 20; ++k) {
        for (int x = 0; x < 64; ++x)
          r[x] = r[x] * 0.999f + 0.001f;
      }
    }
  };
  for (auto _ : state) {
    for (int job = 0; job < 12; ++job)
      pool.parallelFor(kH, body);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_ShortJobs)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MemcpyFloatFrame(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(kW) * kH * 16;
  std::vector<float> src(bytes / 4, 0.5f), dst(bytes / 4);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyFloatFrame)->Unit(benchmark::kMillisecond);

void BM_MemcpyBgraFrame(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(kW) * kH * 4;
  std::vector<std::uint8_t> src(bytes, 0x5a), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyBgraFrame)->Unit(benchmark::kMillisecond);

// Three colour filters and a vignette, fused into one pass over the frame.
void BM_FusedPointPass(benchmark::State& state) {
  const Image graded = filters::colorControls(picture(), {.saturation = 0.6, .brightness = 0.05, .contrast = 0.75});
  const Image tinted =
      filters::colorMatrix(graded, {.red = Vector{1.1, 0, 0, 0}, .bias = Vector{0.02, 0.01, -0.02, 0}});
  const Image image = filters::vignette(tinted, {.intensity = 1.1, .radius = 1.6});
  evaluateLoop(state, image);
}
BENCHMARK(BM_FusedPointPass)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A Gaussian blur of the clamped frame, cropped back (sigma x 10 is the argument's second value).
void BM_GaussianBlur(benchmark::State& state) {
  const double sigma = static_cast<double>(state.range(1)) / 10.0;
  evaluateLoop(state, picture().clampedToExtent().gaussianBlurred(sigma).cropped(kFrame));
  state.SetLabel("sigma " + std::to_string(sigma).substr(0, 4));
}
BENCHMARK(BM_GaussianBlur)->ArgsProduct({{1, 2}, {6, 25, 60, 140}})->Unit(benchmark::kMillisecond)->UseRealTime();

// A bilinear resample: a zoom by 1.06 about the centre (separable) and a small rotation with it (general).
void BM_AffineResample(benchmark::State& state) {
  Affine m = Affine::translation(kW / 2.0, kH / 2.0);
  if (state.range(1) != 0)
    m = m.rotated(0.0104);
  m = m.scaled(1.06, 1.06).translated(-kW / 2.0, -kH / 2.0);
  evaluateLoop(state, picture().transformed(m).cropped(kFrame));
  state.SetLabel(state.range(1) != 0 ? "rotated" : "scaled");
}
BENCHMARK(BM_AffineResample)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// A ripple through a clamp: every row moved sideways and every column up or down by up to 9 pixels, as a sine.
void BM_SeparableWarp(benchmark::State& state) {
  const auto kernel = WarpKernel::makeSeparable(
      "benchRipple", [](double y, std::span<const double> a) { return a[0] * std::sin(y * 0.015 + a[1]); },
      [](double x, std::span<const double> a) { return a[0] * std::sin(x * 0.013 + a[1]); });
  const auto roi = [](const Rect& r) { return r.grownBy(10, 10); };
  evaluateLoop(state, kernel->apply(kFrame, roi, picture().clampedToExtent(), {9, 0.7})->cropped(kFrame));
}
BENCHMARK(BM_SeparableWarp)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floating box's tilt over the whole frame: the side toward the middle drawn in by 9 % of the width and
// shortened by 5 % of the height at each end.
void BM_PerspectiveTilt(benchmark::State& state) {
  const auto tilted = filters::perspectiveTransform(picture(), {.topLeft = {0.09 * kW, 0.95 * kH},
                                                                .topRight = {kW, kH},
                                                                .bottomRight = {kW, 0},
                                                                .bottomLeft = {0.09 * kW, 0.05 * kH}});
  evaluateLoop(state, tilted.value_or(Image::empty()));
}
BENCHMARK(BM_PerspectiveTilt)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nine copies enlarged about the centre (by 1.045 to 1.405), each faded to 0.24 and laid over the ones before.
void BM_ScaledCopies(benchmark::State& state) {
  std::vector<double> scales;
  for (int i = 1; i <= 9; ++i)
    scales.push_back(1 + 0.6 * 0.075 * i);
  evaluateLoop(state, scaledCopiesOver(picture(), picture(), {kW / 2.0, kH / 2.0}, scales, 0.24, kFrame));
}
BENCHMARK(BM_ScaledCopies)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A gamma step on its own: a power of each colour channel.
void BM_GammaAdjust(benchmark::State& state) {
  evaluateLoop(state, filters::gammaAdjust(picture(), 0.9));
}
BENCHMARK(BM_GammaAdjust)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Bloom(benchmark::State& state) {
  evaluateLoop(state, filters::bloom(picture(), {.radius = 4.0, .intensity = 0.35}).cropped(kFrame));
}
BENCHMARK(BM_Bloom)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The final render: clamp, sRGB encode and BGRA8 write of the frame into a buffer 5,120 bytes a row.
void BM_FinalBgraWrite(benchmark::State& state) {
  Context context(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kW) * 4 * kH);
  for (auto _ : state) {
    context.render(picture(), kFrame, out.data(), kW * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_FinalBgraWrite)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// An opaque wrapped BGRA camera frame linearised, graded and written back: the cheapest whole frame road.
void BM_CameraFrameRoad(benchmark::State& state) {
  std::vector<std::uint8_t> camera(static_cast<std::size_t>(kW) * 4 * kH);
  for (std::size_t i = 0; i < camera.size(); ++i)
    camera[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i * 7);
  const Image image = filters::colorControls(Image::fromBGRA8(camera.data(), kW, kH, kW * 4, nullptr),
                                             {.saturation = 0, .contrast = 1.1});
  Context context(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> out(camera.size());
  for (auto _ : state) {
    context.render(image, kFrame, out.data(), kW * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_CameraFrameRoad)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vidlark::gfx
