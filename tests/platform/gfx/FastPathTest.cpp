#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gfx/BlurNode.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Filter.h"
#include "platform/gfx/Filters.h"
#include "platform/gfx/Node.h"
#include "platform/gfx/Simd.h"
#include "tests/platform/gfx/GfxTestSupport.h"

// The engine's fast paths against plain references: a fused chain of colour stages against the stages run one by
// one, blurs against a direct convolution, and the wide (AVX2) loops against their baseline copies.
namespace vidlark::gfx {
namespace {

using test::makeImage;
using test::samePixels;

float tolerance(float reference) {
  return 2e-5f * std::max(1.0f, std::abs(reference));
}

void expectClose(const std::vector<Pixel>& actual, const std::vector<Pixel>& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  int reported = 0;
  for (std::size_t i = 0; i < actual.size() && reported < 5; ++i) {
    const Pixel& a = actual[i];
    const Pixel& e = expected[i];
    const bool close = std::abs(a.r - e.r) <= tolerance(e.r) && std::abs(a.g - e.g) <= tolerance(e.g) &&
                       std::abs(a.b - e.b) <= tolerance(e.b) && std::abs(a.a - e.a) <= tolerance(e.a);
    if (!close) {
      ++reported;
      ADD_FAILURE() << what << " pixel " << i << ": (" << a.r << ", " << a.g << ", " << a.b << ", " << a.a
                    << ") expected (" << e.r << ", " << e.g << ", " << e.b << ", " << e.a << ")";
    }
  }
}

// Pixels that stress the straight-colour handling: opaque, translucent, nearly and fully transparent, brighter
// than white and negative (intermediates are not clamped), alpha above 1 and below 0.
std::vector<Pixel> awkwardPixels() {
  std::vector<Pixel> p = {{0.2f, 0.5f, 0.8f, 1},
                          {0.1f, 0.05f, 0.3f, 0.5f},
                          {1e-4f, 2e-4f, 0, 1e-3f},
                          {0, 0, 0, 0},
                          {0.3f, 0.3f, 0.3f, 0},
                          {1.7f, 2.5f, 0.2f, 1},
                          {-0.2f, 0.1f, 0.4f, 0.6f},
                          {0.9f, 1.2f, 0.6f, 1.2f},
                          {0.1f, 0.1f, 0.1f, -0.2f},
                          {0.25f, 0.5f, 0.75f, 0.75f},
                          {1, 1, 1, 1},
                          {0, 0, 0, 1}};
  // Enough of them to fill several vector lanes and a partial block.
  for (int i = 0; i < 300; ++i) {
    const float a = (i % 7) / 6.0f;
    p.push_back({0.3f * a * float(i % 5) / 4, a * float(i % 3) / 2, 0.9f * a, a});
  }
  return p;
}

// The point stages of the image's chain, first applied first.
std::vector<const detail::Node*> stagesOf(const Image& image) {
  std::vector<const detail::Node*> stages;
  for (const detail::Node* n = image.node().get(); n->isPointStage(); n = n->inputs()[0].get()) {
    if (!n->isIdentityStage())
      stages.insert(stages.begin(), n);
  }
  return stages;
}

struct Chain {
  std::string name;
  std::vector<std::pair<std::string, FilterParameters>> filters;
};

TEST(FastPathTest, FusedColourChainsMatchTheStagesRunOneByOne) {
  const std::vector<Chain> chains = {
      {"controls", {{"CIColorControls", {{kCIInputSaturationKey, 0.4}, {kCIInputContrastKey, 1.3}}}}},
      {"matrix with alpha bias",
       {{"CIColorMatrix", {{"inputRVector", Vector{0.9, 0.1, 0, 0}}, {"inputBiasVector", Vector{0.05, 0, 0, 0.3}}}}}},
      {"alpha-only matrix", {{"CIColorMatrix", {{"inputAVector", Vector{0, 0, 0, 0.4}}}}}},
      {"monochrome", {{"CIColorMonochrome", {{kCIInputColorKey, Color{0.9, 0.7, 0.4, 1}}}}}},
      {"false colour", {{"CIFalseColor", {{"inputColor0", Color{0.1, 0, 0.3, 0.5}}}}}},
      {"invert", {{"CIColorInvert", {}}}},
      {"gamma", {{"CIGammaAdjust", {{"inputPower", 0.6}}}}},
      {"hue", {{"CIHueAdjust", {{kCIInputAngleKey, 1.1}}}}},
      {"vignette", {{"CIVignette", {{kCIInputIntensityKey, 1.4}, {kCIInputRadiusKey, 0.8}}}}},
      {"grade",
       {{"CIColorControls", {{kCIInputSaturationKey, 0.6}, {kCIInputContrastKey, 0.75}, {kCIInputBrightnessKey, 0.05}}},
        {"CIColorMatrix", {{"inputRVector", Vector{1.1, 0, 0, 0}}, {"inputBiasVector", Vector{0.02, 0.01, -0.02, 0}}}},
        {"CIVignette", {{kCIInputIntensityKey, 1.1}, {kCIInputRadiusKey, 1.6}}}}},
      // Alpha changes between straight stages (down to nothing and back up), and premultiplied-only stages
      // between them.
      {"fade out and back",
       {{"CIColorMatrix", {{"inputAVector", Vector{0, 0, 0, 0}}}},
        {"CIColorMatrix", {{"inputBiasVector", Vector{0.1, 0.2, 0.3, 0.5}}}},
        {"CIColorControls", {{kCIInputBrightnessKey, 0.1}}}}},
      {"mixed forms",
       {{"CIFalseColor", {}},
        {"CIColorInvert", {}},
        {"CIGammaAdjust", {{"inputPower", 1.8}}},
        {"CIHueAdjust", {{kCIInputAngleKey, -0.5}}},
        {"CIColorMonochrome", {{kCIInputIntensityKey, 0.5}}},
        {"CIColorMatrix", {{"inputAVector", Vector{0, 0, 0, 0.8}}}}}},
  };
  // Also a run of opaque pixels as long as a chunk of the fused pass and more (straight stages then skip the
  // unpremultiplying), before the awkward ones.
  std::vector<Pixel> opaqueFirst;
  for (int i = 0; i < 300; ++i)
    opaqueFirst.push_back({0.002f * float(i % 97), 0.5f, 1.0f - 0.003f * float(i % 53), 1});
  const std::vector<Pixel> awkward = awkwardPixels();
  opaqueFirst.insert(opaqueFirst.end(), awkward.begin(), awkward.end());
  for (const std::vector<Pixel>& input : {awkward, opaqueFirst})
    for (const Chain& chain : chains) {
      const int n = static_cast<int>(input.size());
      const Image source = Image::fromPixels(n, 1, input);
      Image image = source;
      for (const auto& [name, parameters] : chain.filters)
        image = image.applyingFilter(name, parameters);
      const auto stages = stagesOf(image);
      ASSERT_EQ(stages.size(), chain.filters.size()) << chain.name;
      // Reference: every stage on its own, on interleaved premultiplied pixels.
      std::vector<Pixel> expected = input;
      for (const detail::Node* s : stages)
        s->applyRow(reinterpret_cast<float*>(expected.data()), 0, 0, n);
      for (bool baseline : {false, true}) {
        std::optional<detail::ScopedBaselineLoops> hold;
        if (baseline)
          hold.emplace();
        std::vector<Pixel> fused(input.size());
        detail::applyPointStages(stages, reinterpret_cast<const float*>(input.data()),
                                 reinterpret_cast<float*>(fused.data()), 0, 0, n);
        expectClose(fused, expected, chain.name + (baseline ? " (baseline loops)" : " (wide loops)"));
        // The same through a render (in place on a unique tile, and row by row into the output).
        Context context(2);
        expectClose(context.renderPixels(image, {0, 0, n, 1}), expected, chain.name + " rendered");
      }
    }
}

// A matrix that only keeps or clears colour channels works on the interleaved pixels: against what the straight
// formula gives (the kept premultiplied channel, colour 0 where alpha is not above 0), for masks of one, two and no
// channels, alone and after a planar stage.
TEST(FastPathTest, ChannelMasksKeepWhatTheStraightFormulaKeeps) {
  std::vector<Pixel> pixels = awkwardPixels();
  pixels.pop_back();  // an odd count: the pixel left over after the pairs
  const int n = static_cast<int>(pixels.size());
  const Image picture = Image::fromPixels(n, 1, pixels);
  const Vector zero(0, 0, 0, 0);
  struct Mask {
    std::string name;
    bool keep[3];
  };
  Context context(1);
  for (const Mask& m : {Mask{"red", {true, false, false}}, Mask{"green and blue", {false, true, true}},
                        Mask{"blue", {false, false, true}}, Mask{"none", {false, false, false}}}) {
    FilterParameters p;
    if (!m.keep[0])
      p.push_back({"inputRVector", zero});
    if (!m.keep[1])
      p.push_back({"inputGVector", zero});
    if (!m.keep[2])
      p.push_back({"inputBVector", zero});
    const Image masked = picture.applyingFilter("CIColorMatrix", p);
    ASSERT_EQ(masked.node()->planarForm(), detail::Node::PlanarForm::none) << m.name;
    const Image inverted = picture.applyingFilter("CIColorInvert").applyingFilter("CIColorMatrix", p);
    const auto invertedSource = context.renderPixels(picture.applyingFilter("CIColorInvert"), {0, 0, n, 1});
    for (const auto& [name, image, source] :
         {std::tuple{"alone", masked, pixels}, std::tuple{"after an inversion", inverted, invertedSource}}) {
      std::vector<Pixel> expected;
      for (const Pixel& q : source) {
        const bool visible = q.a > 0;
        expected.push_back(
            {visible && m.keep[0] ? q.r : 0, visible && m.keep[1] ? q.g : 0, visible && m.keep[2] ? q.b : 0, q.a});
      }
      expectClose(context.renderPixels(image, {0, 0, n, 1}), expected, m.name + " " + name);
    }
  }
}

// A picture with detail in every channel, varying alpha, an odd size (partial vector blocks) and an origin off 0.
Image detailedPicture(int w, int h) {
  return makeImage(w, h,
                   [](int x, int y) {
                     const float a = 0.4f + 0.6f * float((x * 7 + y * 3) % 11) / 10.0f;
                     const float v = 0.5f + 0.5f * std::sin(x * 0.9f + y * 0.4f);
                     return Pixel{v * a, (1 - v) * a, float((x + y) % 4) / 3 * a, a};
                   })
      .transformed(Affine::translation(-5, 3));
}

// Direct separable convolution in double precision with the engine's own weights; beyond the picture its edge
// pixels repeated, or transparent.
std::vector<Pixel> referenceBlur(const std::vector<Pixel>& src, int w, int h, const std::vector<float>& wt,
                                 const PixelRect& out, int ox, int oy, bool repeat) {
  const int r = static_cast<int>(wt.size()) - 1;
  auto at = [&](int x, int y, int c) {
    x -= ox;
    y -= oy;
    if (!repeat && (x < 0 || x >= w || y < 0 || y >= h))
      return 0.0;
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    const Pixel& p = src[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    return double(c == 0 ? p.r : c == 1 ? p.g : c == 2 ? p.b : p.a);
  };
  std::vector<Pixel> result;
  for (int y = out.y0; y < out.y1; ++y) {
    for (int x = out.x0; x < out.x1; ++x) {
      double v[4] = {0, 0, 0, 0};
      for (int c = 0; c < 4; ++c) {
        for (int j = -r; j <= r; ++j) {
          for (int i = -r; i <= r; ++i)
            v[c] += wt[std::size_t(std::abs(i))] * wt[std::size_t(std::abs(j))] * at(x + i, y + j, c);
        }
      }
      result.push_back({float(v[0]), float(v[1]), float(v[2]), float(v[3])});
    }
  }
  return result;
}

std::vector<Pixel> referenceClampedBlur(const std::vector<Pixel>& src, int w, int h, const std::vector<float>& wt,
                                        const PixelRect& out, int ox, int oy) {
  return referenceBlur(src, w, h, wt, out, ox, oy, true);
}

TEST(FastPathTest, BlursReadClampedInputsDirectlyAndMatchTheReference) {
  constexpr int w = 45, h = 70;  // tall enough for several row bands on two threads
  const Image picture = detailedPicture(w, h);
  std::vector<Pixel> pixels;
  {
    Context context(1);
    pixels = context.renderPixels(picture, {-5, 3, -5 + w, 3 + h});
  }
  Context context(2);
  // Full resolution: the engine against the direct convolution, over the picture and well beyond its edges.
  const PixelRect around{-14, -6, -5 + w + 9, 3 + h + 9};
  const double small = 0.6;
  ASSERT_EQ(detail::BlurNode::reductionFor(small), 1);
  const auto expected = referenceClampedBlur(pixels, w, h, detail::BlurNode::gaussianWeights(small), around, -5, 3);
  const Image blurred = picture.clampedToExtent().gaussianBlurred(small);
  ASSERT_TRUE(dynamic_cast<const detail::BlurNode&>(*blurred.node()).readsThroughClamp());
  expectClose(context.renderPixels(blurred, around), expected, "sigma 0.6 against the direct convolution");

  // Every sigma: reading through the clamp gives what blurring a materialised clamp gives (the crop keeps the
  // blur from seeing the clamp, so that path copies the repeated edges out first).
  for (double sigma : {0.6, 2.5, 6.0, 14.0}) {
    const Image direct = picture.clampedToExtent().gaussianBlurred(sigma);
    const Image copied = picture.clampedToExtent().cropped({-500, -500, 1000, 1000}).gaussianBlurred(sigma);
    ASSERT_FALSE(dynamic_cast<const detail::BlurNode&>(*copied.node()).readsThroughClamp());
    const PixelRect window{-30, -20, 60, 95};
    expectClose(context.renderPixels(direct, window), context.renderPixels(copied, window),
                "sigma " + std::to_string(sigma));
  }
}

// Full-resolution blurs of a picture that is transparent beyond its extent read the rows in place where the taps
// lie inside them and through a padded copy at the ends: windows reaching past either side, lying inside with the
// taps just touching the edge, and narrower than the kernel's reach.
TEST(FastPathTest, BlursOfUnclampedPicturesMatchTheReferenceInsideAndAtTheEdges) {
  constexpr int w = 45, h = 70;
  const Image picture = detailedPicture(w, h);
  std::vector<Pixel> pixels;
  Context context(2);
  pixels = context.renderPixels(picture, {-5, 3, -5 + w, 3 + h});
  const std::vector<PixelRect> windows = {
      {-14, -6, 49, 82},  // the whole blurred extent and more
      {-3, 5, 38, 71},    // inside, with the outermost taps on the picture's first and last columns
      {-4, 10, 37, 20},   // one column further in on each side
      {18, 30, 19, 35},   // a single column in the middle
      {-12, 40, -2, 44},  // the left rim only
      {36, 40, 46, 44},   // the right rim only
  };
  for (double sigma : {0.6, 0.9, 1.7}) {
    ASSERT_EQ(detail::BlurNode::reductionFor(sigma), 1);
    const auto weights = detail::BlurNode::gaussianWeights(sigma);
    const Image blurred = picture.gaussianBlurred(sigma);
    for (const PixelRect& window : windows) {
      expectClose(context.renderPixels(blurred, window), referenceBlur(pixels, w, h, weights, window, -5, 3, false),
                  "sigma " + std::to_string(sigma) + " window x " + std::to_string(window.x0) + "..." +
                      std::to_string(window.x1));
    }
  }
}

// Blurs of an 8-bit picture decode the rows they read (for the convolution, or for the box average of a reduced
// grid) instead of having the picture written out first: the same pixels as the blur of the decoded picture, with
// transparent or repeated edges, over windows that reach past the picture on every side, lie inside it, or cover
// a rim only.
TEST(FastPathTest, BlursOfEightBitPicturesDecodeTheirRowsAndGiveTheDecodedPicturesBlur) {
  constexpr int w = 45, h = 70;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w * h * 4));
  for (int i = 0; i < w * h; ++i) {
    const int a = i % 7 == 0 ? 0 : i % 5 == 0 ? 128 : 255;  // clear, translucent and opaque pixels
    for (int c = 0; c < 3; ++c)
      bytes[static_cast<std::size_t>(i * 4 + c)] = static_cast<std::uint8_t>((i * (13 + 7 * c)) % 256 * a / 255);
    bytes[static_cast<std::size_t>(i * 4 + 3)] = static_cast<std::uint8_t>(a);
  }
  const Image picture = Image::fromBGRA8(bytes.data(), w, h, w * 4, nullptr);
  Context context(2);
  const Image decoded = context.renderToImage(picture, {0, 0, w, h});
  const std::vector<PixelRect> windows = {{-9, -9, 54, 79}, {4, 10, 37, 20}, {18, 30, 19, 35}, {-8, 40, 2, 44}};
  for (double sigma : {0.6, 1.7, 2.5, 6.0, 14.0}) {  // reduced by 1, 1, 2, 4 and 8
    for (bool clamped : {false, true}) {
      auto blur = [&](const Image& p) { return (clamped ? p.clampedToExtent() : p).gaussianBlurred(sigma); };
      const Image direct = blur(picture), reference = blur(decoded);
      ASSERT_TRUE(dynamic_cast<const detail::BlurNode&>(*direct.node()).decodesRows());
      ASSERT_FALSE(dynamic_cast<const detail::BlurNode&>(*reference.node()).decodesRows());
      for (const PixelRect& window : windows) {
        EXPECT_EQ(context.renderPixels(direct, window), context.renderPixels(reference, window))
            << "sigma " << sigma << (clamped ? ", clamped" : "") << ", window x " << window.x0 << "..." << window.x1;
      }
    }
  }
}

// Blurs of a turned resample (behind a crop) resample the rows they read from the resample's input instead of
// having the resampled picture written out first: the same pixels as the blur of that picture worked out first, at
// full resolution and on reduced grids, moved by a fraction of a pixel too.
TEST(FastPathTest, BlursOfTurnedPicturesResampleTheirRowsAndGiveTheResampledPicturesBlur) {
  Context context(2);
  const Image picture = detailedPicture(45, 38);  // origin (-5, 3)
  const Image turned =
      picture.transformed(Affine::translation(18, 22).rotated(0.13).scaled(1.1, 1.1).translated(-18, -22))
          .cropped({-8, 0, 50, 44});
  const Image written = context.renderToImage(turned, {-8, 0, 42, 44});
  const std::vector<PixelRect> windows = {{-30, -25, 70, 70}, {0, 10, 30, 30}, {-20, 20, -6, 24}};
  for (double sigma : {1.2, 3.0, 6.0}) {  // reduced by 1, 2 and 4
    for (const Point move : {Point{0, 0}, Point{1.5, -2.25}}) {
      if (move.x != 0 && detail::BlurNode::reductionFor(sigma) == 1)
        continue;  // moved by a resample of its own
      auto blur = [&](const Image& p) {
        const Image b = p.gaussianBlurred(sigma);
        return move.x == 0 && move.y == 0 ? b : b.transformed(Affine::translation(move.x, move.y));
      };
      const Image direct = blur(turned), reference = blur(written);
      ASSERT_TRUE(dynamic_cast<const detail::BlurNode&>(*direct.node()).resamplesRows()) << sigma;
      ASSERT_FALSE(dynamic_cast<const detail::BlurNode&>(*reference.node()).resamplesRows()) << sigma;
      for (const PixelRect& window : windows) {
        EXPECT_EQ(context.renderPixels(direct, window), context.renderPixels(reference, window))
            << "sigma " << sigma << ", moved " << move.x << ", window x " << window.x0 << "..." << window.x1;
      }
    }
  }
}

// Blurs on the reduced grid: the box average reads two rows straight from the source where both lie inside it and
// sums through a row buffer elsewhere, and the enlargement does neighbouring pixels two at a time where they read
// neighbouring cells. So the picture with its transparent surroundings held as pixels (every cell on the direct
// path) must blur like the bare picture (the rim on the buffered one), and a pixel must not depend on where the
// window starts (which pixels pair up).
TEST(FastPathTest, ReducedBlursMatchAcrossTheirDirectAndBufferedPaths) {
  constexpr int w = 45, h = 38, margin = 24;
  const Image picture = detailedPicture(w, h);  // origin (-5, 3)
  Context context(2);
  const std::vector<Pixel> pixels = context.renderPixels(picture, {-5, 3, -5 + w, 3 + h});
  const Image padded =
      makeImage(w + 2 * margin, h + 2 * margin, [&](int x, int y) {
        x -= margin;
        y -= margin;
        return x < 0 || x >= w || y < 0 || y >= h ? Pixel{} : pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
      }).transformed(Affine::translation(-5 - margin, 3 - margin));
  for (double sigma : {2.5, 3.0, 4.0, 6.0}) {
    ASSERT_GT(detail::BlurNode::reductionFor(sigma), 1);
    // Inside the bare blur's extent (3 sigma around the picture), beyond which it is cut off.
    const int g = static_cast<int>(3 * sigma);
    const PixelRect window{-5 - g, 3 - g, -5 + w + g, 3 + h + g};
    const std::string name = "sigma " + std::to_string(sigma);
    const Image blurred = picture.gaussianBlurred(sigma);
    const std::vector<Pixel> bare = context.renderPixels(blurred, window);
    expectClose(bare, context.renderPixels(padded.gaussianBlurred(sigma), window), name + ", padded");
    for (int shift : {1, 2, 3}) {
      const PixelRect later{window.x0 + shift, window.y0, window.x1, window.y1};
      std::vector<Pixel> expected;
      for (int y = later.y0; y < later.y1; ++y) {
        for (int x = later.x0; x < later.x1; ++x)
          expected.push_back(
              bare[std::size_t(y - window.y0) * std::size_t(window.width()) + std::size_t(x - window.x0)]);
      }
      expectClose(context.renderPixels(blurred, later), expected, name + ", window from x + " + std::to_string(shift));
    }
  }
}

// The Sobel edges read the rows in place away from the source's rim and pixel by pixel at it; both against the
// stencil computed directly, transparent outside the picture. A grey picture (no saturation) has the stencil run on
// one channel: the same values to the bit as the colour path gives the same pixels.
TEST(FastPathTest, EdgesMatchTheStencilInsideAndAtTheRim) {
  constexpr int w = 37, h = 23;
  Context context(2);
  const Image grey = filters::colorControls(detailedPicture(w, h), {.saturation = 0, .contrast = 1.3});
  for (const auto& [name, picture] : {std::pair{"colour", detailedPicture(w, h)}, std::pair{"grey", grey}}) {
    const std::vector<Pixel> pixels = context.renderPixels(picture, {-5, 3, -5 + w, 3 + h});
    auto at = [&](int x, int y) {
      x += 5;
      y -= 3;
      if (x < 0 || x >= w || y < 0 || y >= h)
        return Pixel{};
      return pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    };
    const float intensity = 1.7f;
    const Image edges = picture.applyingFilter("CIEdges", {{kCIInputIntensityKey, intensity}});
    for (const PixelRect& window : std::vector<PixelRect>{{-5, 3, 32, 26}, {-2, 6, 29, 23}, {10, 3, 11, 26}}) {
      std::vector<Pixel> expected;
      for (int y = window.y0; y < window.y1; ++y) {
        for (int x = window.x0; x < window.x1; ++x) {
          auto channel = [&](int c) {
            auto v = [&](int dx, int dy) {
              const Pixel p = at(x + dx, y + dy);
              return double(c == 0 ? p.r : c == 1 ? p.g : p.b);
            };
            const double gx = v(1, 1) + 2 * v(1, 0) + v(1, -1) - v(-1, 1) - 2 * v(-1, 0) - v(-1, -1);
            const double gy = v(-1, 1) + 2 * v(0, 1) + v(1, 1) - v(-1, -1) - 2 * v(0, -1) - v(1, -1);
            return float(intensity * 0.25 * std::sqrt(gx * gx + gy * gy));
          };
          expected.push_back({channel(0), channel(1), channel(2), at(x, y).a});
        }
      }
      const std::vector<Pixel> actual = context.renderPixels(edges, window);
      expectClose(actual, expected, std::string(name) + " edges window x " + std::to_string(window.x0));
      if (picture.node() == grey.node()) {
        // The grey pixels kept, which the colour path reads.
        const Image kept = context.renderToImage(picture, {-5, 3, -5 + w, 3 + h});
        EXPECT_TRUE(samePixels(
            actual, context.renderPixels(kept.applyingFilter("CIEdges", {{kCIInputIntensityKey, intensity}}), window),
            0))
            << "grey edges window x " << window.x0;
      }
    }
  }
}

// The bloom's sum is written into a new tile when its picture is also read by the blur with a wider reach, and in
// place otherwise; both against the formula over the picture and its blur rendered apart.
TEST(FastPathTest, BloomMatchesThePictureAndItsGlowCombined) {
  constexpr int w = 41, h = 29;
  const Image picture = detailedPicture(w, h);
  Context context(2);
  const float intensity = 0.6f;
  const double radius = 3;
  const Image bloomed =
      picture.applyingFilter("CIBloom", {{kCIInputRadiusKey, radius}, {kCIInputIntensityKey, intensity}});
  for (const PixelRect& window : std::vector<PixelRect>{{-15, -7, 46, 42}, {0, 8, 30, 25}}) {
    const auto p = context.renderPixels(picture, window);
    const auto g = context.renderPixels(picture.gaussianBlurred(radius), window);
    std::vector<Pixel> expected;
    for (std::size_t i = 0; i < p.size(); ++i) {
      expected.push_back({p[i].r + intensity * g[i].r, p[i].g + intensity * g[i].g, p[i].b + intensity * g[i].b,
                          p[i].a + (1 - p[i].a) * std::min(1.0f, intensity * g[i].a)});
    }
    expectClose(context.renderPixels(bloomed, window), expected, "bloom window x " + std::to_string(window.x0));
  }
}

// Blurs (full resolution and reduced) and edges run the colour chain after them on each row they write: the same
// pixels as the chain run over their kept result, with a step that depends on the position (the vignette) to show
// a row or column handed over wrongly.
TEST(FastPathTest, BlursAndEdgesRunTheChainAfterThemAsItsOwnPassWould) {
  const Image picture = detailedPicture(57, 41);
  Context context(2);
  auto grade = [](const Image& image) {
    return image
        .cropped({-3, 5, 40, 30})  // inside the picture: the vignette centres on the same extent
        .applyingFilter("CIColorControls", {{kCIInputSaturationKey, 0.4}, {kCIInputContrastKey, 1.3}})
        .applyingFilter("CIVignette", {{kCIInputIntensityKey, 1.0}});
  };
  const PixelRect window{-12, -4, 60, 50};
  const Image clear = Image::constantColor({0, 0, 0, 0}).cropped(window.toRect());
  const std::vector<std::pair<std::string, Image>> cases = {
      {"blur 0.9", picture.gaussianBlurred(0.9)},
      {"blur 2.5", picture.gaussianBlurred(2.5)},
      {"clamped blur 1.5", picture.clampedToExtent().gaussianBlurred(1.5)},
      {"edges", picture.applyingFilter("CIEdges", {{kCIInputIntensityKey, 1.5}})},
  };
  for (const auto& [name, image] : cases) {
    const Image kept = context.renderToImage(image, window);
    const auto expected = context.renderPixels(grade(kept).compositedOver(clear), window);
    // Within rounding: the chain's vector loops split the row at other places than the pass over the tile does.
    expectClose(context.renderPixels(grade(image).compositedOver(clear), window), expected, name);
  }
}

// Rotated resampling takes the run of each row whose four taps all lie inside the source without checks; the
// source here is a crop of a larger picture, so a tap wrongly taken past its edge reads a lit neighbour instead of
// transparency. Against a direct bilinear sample, in both loop copies, for rows that enter and leave the source.
TEST(FastPathTest, RotatedResamplingMatchesTheDirectSampleAtTheSourceEdges) {
  const int fullW = 61, fullH = 41;
  const auto fill = [](int x, int y) {
    return Pixel{0.2f + 0.7f * float((x * 5 + y * 3) % 13) / 12, 0.3f + 0.5f * float((x + 2 * y) % 7) / 6,
                 0.9f - 0.8f * float((x * y) % 5) / 4, 1};
  };
  const Image full = makeImage(fullW, fullH, fill);
  // Odd width, away from the full picture's edges on every side.
  const PixelRect crop{11, 7, 48, 30};
  const Image source = full.cropped(crop.toRect());
  struct Case {
    const char* name;
    double angle, scale;
  };
  const Case cases[] = {
      {"slight drift", 0.0104, 1.045}, {"nearly square", 1e-9, 1.0},    {"large angle", 0.7, 0.9},
      {"past a quarter", 2.0, 1.3},    {"a quarter turn", M_PI / 2, 1}, {"shrunk", -0.35, 0.4},
  };
  const PixelRect window{-15, -12, 76, 52};
  Context context(2);
  for (const Case& c : cases) {
    const Affine transform =
        Affine::translation(30.3, 18.6).rotated(c.angle).scaled(c.scale, c.scale).translated(-29.9, -18.2);
    const Affine inv = transform.inverted();
    std::vector<Pixel> expected;
    for (int y = window.y0; y < window.y1; ++y) {
      for (int x = window.x0; x < window.x1; ++x) {
        const Point s = inv.map({x + 0.5, y + 0.5});
        expected.push_back(test::bilinearReference(fill, crop, s.x, s.y));
      }
    }
    const Image turned = source.transformed(transform);
    expectClose(context.renderPixels(turned, window), expected, c.name);
    detail::ScopedBaselineLoops hold;
    expectClose(context.renderPixels(turned, window), expected, std::string(c.name) + " (baseline)");
  }
}

// The rotated resampling's inside run is worked two pixels a step in the wide copy; it must give, to the bit, the
// per-pixel blend of the four taps that the loops have always given: a + (b - a) ax along both rows, then the same
// between them, fused into multiply-adds in the wide copy and not in the baseline one. The inverse maps here have
// few binary digits and a determinant that is a power of two, so that every source position, however it is
// stepped or wherever the tile starts, is exact and the expected pixels follow from the picture alone.
TEST(FastPathTest, RotatedResamplingGivesTheExactBlendOfTheTapsInBothLoopCopies) {
  const int w = 53, h = 37;
  // Neighbours far apart and values with all their digits, so that a sum rounded once more than it should be shows.
  const auto fill = [](int x, int y) {
    const auto wave = [](double v) { return static_cast<float>(0.5 + 0.5 * std::sin(v)); };
    const float a = 0.2f + 0.8f * wave(x * 2.3 + y * 1.7);
    return Pixel{a * wave(x * 3.1 - y * 0.7), a * wave(x * 1.3 + y * 2.9), a * wave(y * 3.7 - x * 0.3), a};
  };
  const Image picture = makeImage(w, h, fill);
  // Inverse maps (output point to source point) with determinant 1 times a power of two: a near-identity shear
  // pair, the same enlarged twice, turned half round (the taps stepping leftwards) and shrunk by half.
  const double s = 3.0 / 64, t = -5.0 / 128;
  struct Case {
    const char* name;
    Affine inverse;
  };
  const Case cases[] = {
      {"near identity", {1 + s * t, t, s, 1, 3.40625, -2.28125}},
      {"enlarged", {0.5 * (1 + s * t), 0.5 * t, 0.5 * s, 0.5, 9.59375, 7.1875}},
      {"half turn", {-1 - s * t, -t, -s, -1, 55.15625, 39.53125}},
      {"shrunk", {2 * (1 + s * t), 2 * t, 2 * s, 2, 1.78125, 3.65625}},
  };
  // An odd width and an odd start, reaching past the picture on every side, so that rows enter and leave it.
  const PixelRect window{-9, -7, 62, 46};
  Context context(2);
  for (const Case& c : cases) {
    const Affine transform = c.inverse.inverted();
    ASSERT_TRUE(transform.inverted() == c.inverse) << c.name << ": the inverse is not exact";
    const Image turned = picture.transformed(transform);
    for (const bool baseline : {false, true}) {
      std::optional<detail::ScopedBaselineLoops> hold;
      if (baseline)
        hold.emplace();
      const bool fused = detail::wideLoops();
      const auto blend = [fused](float a, float b, float f) { return fused ? std::fma(b - a, f, a) : a + (b - a) * f; };
      const auto actual = context.renderPixels(turned, window);
      int checked = 0, reported = 0;
      for (int y = window.y0; y < window.y1; ++y) {
        for (int x = window.x0; x < window.x1; ++x) {
          const Point p = c.inverse.map({x + 0.5, y + 0.5});
          const double u = p.x - 0.5, v = p.y - 0.5;
          const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
          if (i < 0 || j < 0 || i + 1 >= w || j + 1 >= h)
            continue;  // transparent taps: the edge test's business
          const float ax = static_cast<float>(u - i), ay = static_cast<float>(v - j);
          const Pixel p00 = fill(i, j), p10 = fill(i + 1, j), p01 = fill(i, j + 1), p11 = fill(i + 1, j + 1);
          const auto channel = [&](float Pixel::*m) {
            return blend(blend(p00.*m, p10.*m, ax), blend(p01.*m, p11.*m, ax), ay);
          };
          const Pixel expected{channel(&Pixel::r), channel(&Pixel::g), channel(&Pixel::b), channel(&Pixel::a)};
          const Pixel& got = actual[static_cast<std::size_t>((y - window.y0) * window.width() + (x - window.x0))];
          ++checked;
          if (!(got == expected) && reported++ < 5) {
            ADD_FAILURE() << c.name << (baseline ? " (baseline)" : "") << " at (" << x << ", " << y << "): (" << got.r
                          << ", " << got.g << ", " << got.b << ", " << got.a << ") expected (" << expected.r << ", "
                          << expected.g << ", " << expected.b << ", " << expected.a << ")";
          }
        }
      }
      EXPECT_GT(checked, w * h / 5) << c.name;
    }
  }
}

TEST(FastPathTest, WideLoopsMatchTheBaselineLoops) {
  if (!detail::wideLoops())
    GTEST_SKIP() << "this processor has no AVX2 with FMA: only the baseline loops run here";
  const Image picture = detailedPicture(203, 61);
  const std::vector<std::pair<std::string, Image>> cases = {
      {"grade", picture.applyingFilter("CIColorControls", {{kCIInputSaturationKey, 0.3}, {kCIInputContrastKey, 1.2}})
                    .applyingFilter("CIVignette", {{kCIInputIntensityKey, 1.0}})},
      {"blur 0.6", picture.clampedToExtent().gaussianBlurred(0.6).cropped(picture.extent())},
      {"blur 2.5", picture.gaussianBlurred(2.5)},
      {"blur 6", picture.clampedToExtent().gaussianBlurred(6).cropped(picture.extent())},
      {"blur 14", picture.gaussianBlurred(14)},
  };
  const PixelRect window{-20, -10, 220, 90};
  Context context(2);
  for (const auto& [name, image] : cases) {
    const auto wide = context.renderPixels(image, window);
    std::vector<Pixel> baseline;
    {
      detail::ScopedBaselineLoops hold;
      ASSERT_FALSE(detail::wideLoops());
      baseline = context.renderPixels(image, window);
    }
    expectClose(wide, baseline, name);
    // The final encoding: codes may differ by one where a value sits on a rounding boundary.
    std::vector<std::uint8_t> wideBytes(std::size_t(window.area()) * 4), baseBytes(wideBytes.size());
    context.render(image, window.toRect(), wideBytes.data(), window.width() * 4);
    {
      detail::ScopedBaselineLoops hold;
      context.render(image, window.toRect(), baseBytes.data(), window.width() * 4);
    }
    int worst = 0;
    for (std::size_t i = 0; i < wideBytes.size(); ++i)
      worst = std::max(worst, std::abs(int(wideBytes[i]) - int(baseBytes[i])));
    EXPECT_LE(worst, 1) << name;
  }
}

TEST(FastPathTest, PixelsDecodeTheSameInBothLoopCopies) {
  if (!detail::wideLoops())
    GTEST_SKIP() << "this processor has no AVX2 with FMA: only the baseline loops run here";
  // Rows of eight-pixel runs that are all opaque, all clear or mixed (premultiplied: no channel above alpha), at an
  // odd width and read from a window that starts off the runs' grid, so that runs, tails and the pixel path meet.
  constexpr int kWidth = 45, kHeight = 6;
  std::vector<std::uint8_t> bytes(std::size_t(kWidth) * kHeight * 4);
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 24);
  };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = bytes.data() + (std::size_t(y) * kWidth + x) * 4;
      const int kind = (y + x / 8) % 3;
      const int a = kind == 0 ? 255 : kind == 1 ? 0 : (x % 4 == 0 ? 255 : next());
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<std::uint8_t>(a == 0 ? 0 : next() % (a + 1));
      p[3] = static_cast<std::uint8_t>(a);
    }
  }
  // And every alpha with every channel value (those above alpha too, as a drawn layer should never hold them), each
  // in a different channel in turn, in runs of eight that mix alphas.
  constexpr int kGrid = 256;
  std::vector<std::uint8_t> grid(std::size_t(kGrid) * kGrid * 4);
  for (int y = 0; y < kGrid; ++y) {
    for (int x = 0; x < kGrid; ++x) {
      std::uint8_t* p = grid.data() + (std::size_t(y) * kGrid + x) * 4;
      const int a = (y + x / 32) % 256;
      p[x % 3] = static_cast<std::uint8_t>(x);
      p[(x + 1) % 3] = static_cast<std::uint8_t>(255 - x);
      p[(x + 2) % 3] = static_cast<std::uint8_t>(a / 2);
      p[3] = static_cast<std::uint8_t>(a);
    }
  }
  const Image picture = Image::fromBGRA8(bytes.data(), kWidth, kHeight, kWidth * 4, nullptr);
  const Image allAlphas = Image::fromBGRA8(grid.data(), kGrid, kGrid, kGrid * 4, nullptr);
  Context context(2);
  for (const auto& [source, window] :
       {std::pair{picture, PixelRect{0, 0, kWidth, kHeight}}, std::pair{picture, PixelRect{3, 1, 42, 6}},
        std::pair{picture, PixelRect{-5, 0, 20, 3}}, std::pair{allAlphas, PixelRect{0, 0, kGrid, kGrid}}}) {
    std::vector<Pixel> baseline, gathered;
    {
      detail::ScopedBaselineLoops hold;
      baseline = context.renderPixels(source, window);
    }
    {
      detail::ScopedGatherLoops hold;
      gathered = context.renderPixels(source, window);
    }
    // The wide copy as this processor runs it (with or without gathers), and with gathers.
    for (const auto& wide : {context.renderPixels(source, window), gathered})
      ASSERT_TRUE(test::samePixels(wide, baseline));
  }
}

TEST(FastPathTest, DisplacementsMoveTheSameInBothLoopCopies) {
  if (!detail::wideLoops())
    GTEST_SKIP() << "this processor has no AVX2 with FMA: only the baseline loops run here";
  // Maps that are translucent, clear (no move), hold colour above their alpha (clamped to the far end) or NaN, over
  // a picture read directly and through a clamp, at a small and a large scale, so that runs of pixels whose taps
  // all lie inside the picture meet pixels whose taps reach past it.
  const Image picture = test::makeImage(61, 37, [](int x, int y) {
    const float a = 0.4f + 0.6f * float((x * 3 + y) % 5) / 4;
    return Pixel{a * float(x % 11) / 10, a * float(y % 7) / 6, a * 0.5f, a};
  });
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Image map = test::makeImage(61, 37, [&](int x, int y) {
    const int kind = (x / 9 + y) % 6;
    const float a = kind == 0 ? 0.0f : kind == 1 ? 0.5f : 1.0f;
    const float r = kind == 2 ? 1.4f : kind == 3 ? nan : a * float((x * 7 + y * 3) % 13) / 12;
    return Pixel{r, a * float((x + y * 5) % 9) / 8, 0.2f, a};
  });
  Context context(2);
  const PixelRect bounds{-4, -4, 65, 41};
  for (const Image& source : {picture, picture.cropped({3, 2, 50, 30}).clampedToExtent()}) {
    for (double scale : {3.0, 28.0}) {
      const Image displaced = filters::displacementDistortion(source, map, scale).cropped(bounds.toRect());
      const auto wide = context.renderPixels(displaced, bounds);
      std::vector<Pixel> baseline;
      {
        detail::ScopedBaselineLoops hold;
        baseline = context.renderPixels(displaced, bounds);
      }
      ASSERT_TRUE(test::samePixels(wide, baseline)) << "scale " << scale;
    }
  }
}

TEST(FastPathTest, ChannelsOutsideTheRangeEncodeAsTheNearestEndInBothLoopCopies) {
  if (!detail::wideLoops())
    GTEST_SKIP() << "this processor has no AVX2 with FMA: only the baseline loops run here";
  // Opaque pixels whose channels lie below 0, above 1 or are NaN, in runs long enough for the vector loops: below 0
  // and NaN take the first code, above 1 the last.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::uint8_t* table = detail::srgb8FromLinear();
  struct Case {
    float value;
    std::uint8_t code;
  };
  const std::vector<Case> cases{{-0.5f, table[0]},
                                {nan, table[0]},
                                {1.5f, table[detail::kEncodeSteps]},
                                {-std::numeric_limits<float>::infinity(), table[0]},
                                {std::numeric_limits<float>::infinity(), table[detail::kEncodeSteps]},
                                {0.5f, table[detail::kEncodeSteps / 2 + 1]}};
  constexpr int kWidth = 70;
  std::vector<Pixel> pixels;
  for (int i = 0; i < kWidth; ++i) {
    const auto& c = cases[static_cast<std::size_t>(i) % cases.size()];
    const auto& d = cases[static_cast<std::size_t>(i / 3) % cases.size()];
    pixels.push_back({c.value, d.value, c.value, 1});
  }
  const Image picture = Image::fromPixels(kWidth, 1, pixels);
  Context context(1);
  std::vector<std::uint8_t> wide(std::size_t(kWidth) * 4), baseline(wide.size()), gathered(wide.size());
  context.render(picture, {0, 0, kWidth, 1}, wide.data(), kWidth * 4);
  {
    detail::ScopedBaselineLoops hold;
    context.render(picture, {0, 0, kWidth, 1}, baseline.data(), kWidth * 4);
  }
  {
    detail::ScopedGatherLoops hold;
    context.render(picture, {0, 0, kWidth, 1}, gathered.data(), kWidth * 4);
  }
  EXPECT_EQ(wide, baseline);
  EXPECT_EQ(gathered, baseline);
  for (int i = 0; i < kWidth; ++i) {
    const auto& c = cases[static_cast<std::size_t>(i) % cases.size()];
    const auto& d = cases[static_cast<std::size_t>(i / 3) % cases.size()];
    ASSERT_EQ(wide[std::size_t(i) * 4], c.code) << c.value;
    ASSERT_EQ(wide[std::size_t(i) * 4 + 1], d.code) << d.value;
    ASSERT_EQ(wide[std::size_t(i) * 4 + 2], c.code) << c.value;
  }
}

TEST(FastPathTest, OpaqueRunsEncodeToTheTablesCodes) {
  if (!detail::wideLoops())
    GTEST_SKIP() << "this processor has no AVX2 with FMA: only the baseline loops run here";
  // Channel values on exact table positions (so both loop copies find the same position), opaque in runs broken
  // by translucent and clear pixels, at an odd width: the gathered codes must be the table's, byte for byte, and
  // the whole row what the baseline copy writes (and what the wide copy writes where this processor's gathers are
  // slow and it reads the table without them).
  constexpr int kWidth = 83, kHeight = 3;
  const std::uint8_t* table = detail::srgb8FromLinear();
  constexpr int kPositions = detail::kEncodeSteps + 1;
  std::vector<Pixel> pixels;
  std::vector<std::array<int, 3>> positions;  // red, green, blue; -1 where the pixel is not opaque
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const int k = (i * 7919) % kPositions;
    const std::array<int, 3> rgb{k, (k * 3 + 11) % kPositions, (k * 5 + 23) % kPositions};
    const float alpha = i % 29 == 5 ? 0.5f : i % 31 == 7 ? 0.0f : 1.0f;
    auto value = [&](int c) { return static_cast<float>(rgb[c]) / detail::kEncodeSteps * alpha; };
    pixels.push_back({value(0), value(1), value(2), alpha});
    positions.push_back(alpha == 1.0f ? rgb : std::array<int, 3>{-1, -1, -1});
  }
  positions.front() = {detail::kEncodeSteps, 0, detail::kEncodeSteps};  // the last code, read by a four-byte gather
  pixels.front() = {1, 0, 1, 1};
  const Image picture = Image::fromPixels(kWidth, kHeight, pixels);
  Context context(2);
  const Rect bounds{0, 0, kWidth, kHeight};
  std::vector<std::uint8_t> wide(std::size_t(kWidth) * kHeight * 4), baseline(wide.size()), other(wide.size());
  {
    detail::ScopedGatherLoops hold;
    context.render(picture, bounds, wide.data(), kWidth * 4);
  }
  context.render(picture, bounds, other.data(), kWidth * 4);
  {
    detail::ScopedBaselineLoops hold;
    context.render(picture, bounds, baseline.data(), kWidth * 4);
  }
  EXPECT_EQ(wide, baseline);
  EXPECT_EQ(other, baseline);
  int opaque = 0;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    if (positions[i][0] < 0)
      continue;
    ++opaque;
    // Rows are written top first; pixels are listed bottom row first.
    const int x = i % kWidth, y = kHeight - 1 - i / kWidth;
    const std::uint8_t* p = wide.data() + (std::size_t(y) * kWidth + x) * 4;
    ASSERT_EQ(p[0], table[positions[i][2]]) << i;
    ASSERT_EQ(p[1], table[positions[i][1]]) << i;
    ASSERT_EQ(p[2], table[positions[i][0]]) << i;
    ASSERT_EQ(p[3], 255) << i;
  }
  EXPECT_GT(opaque, 200);
}

}  // namespace
}  // namespace vidlark::gfx
