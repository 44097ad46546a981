#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Filter.h"
#include "platform/gfx/Filters.h"
#include "platform/gfx/GeometryNodes.h"
#include "platform/gfx/Image.h"
#include "tests/platform/gfx/GfxTestSupport.h"

namespace vidlark::gfx {
namespace {

using test::expectPixelNear;
using test::grey;
using test::makeImage;

// A BGRA frame whose every byte encodes its position, so that flips, strides and offsets show.
struct Frame {
  int width, height, stride;
  std::vector<std::uint8_t> bytes;
  Frame(int w, int h, int padding) : width(w), height(h), stride(w * 4 + padding), bytes(std::size_t(stride) * h) {
    for (int row = 0; row < h; ++row) {
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = &bytes[std::size_t(row) * stride + std::size_t(x) * 4];
        p[0] = static_cast<std::uint8_t>(x * 7 + row);
        p[1] = static_cast<std::uint8_t>(row * 13 + 5);
        p[2] = static_cast<std::uint8_t>((x * row) % 256);
        p[3] = 255;
      }
    }
  }
  Image wrap() const { return Image::fromBGRA8(bytes.data(), width, height, stride, nullptr); }
};

TEST(ImageSourceTest, WrappedFrameRendersBackByteForByteTopRowFirst) {
  Frame frame(37, 23, 12);
  const Image image = frame.wrap();
  EXPECT_EQ(image.extent(), (Rect{0, 0, 37, 23}));
  Context context(2);
  const std::ptrdiff_t rowBytes = 37 * 4 + 20;
  std::vector<std::uint8_t> out(std::size_t(rowBytes) * 23, 0xab);
  context.render(image, {0, 0, 37, 23}, out.data(), rowBytes);
  for (int row = 0; row < 23; ++row) {
    ASSERT_EQ(0, std::memcmp(&out[std::size_t(row) * rowBytes], &frame.bytes[std::size_t(row) * frame.stride], 37 * 4))
        << "row " << row;
    // The padding after each row is the caller's and stays untouched.
    EXPECT_EQ(out[std::size_t(row) * rowBytes + 37 * 4], 0xab);
  }
}

TEST(ImageSourceTest, WrappingDoesNotCopyAndTheOwnerLivesWithTheImage) {
  Frame frame(4, 2, 0);
  auto owner = std::make_shared<int>(1);
  std::weak_ptr<int> watch = owner;
  Image image = Image::fromBGRA8(frame.bytes.data(), 4, 2, frame.stride, owner);
  owner.reset();
  EXPECT_FALSE(watch.expired());
  // Changing the bytes after wrapping shows in the render: the pixels were not copied.
  frame.bytes[0] = 200;  // top-left pixel's blue
  Context context(1);
  std::vector<std::uint8_t> out(4 * 4 * 2);
  context.render(image, {0, 0, 4, 2}, out.data(), 16);
  EXPECT_EQ(out[0], 200);
  image = Image();
  EXPECT_TRUE(watch.expired());
}

TEST(ImageSourceTest, BadFramesGiveTheEmptyImage) {
  std::vector<std::uint8_t> bytes(64);
  EXPECT_TRUE(Image::fromBGRA8(nullptr, 4, 4, 16, nullptr).isEmpty());
  EXPECT_TRUE(Image::fromBGRA8(bytes.data(), 0, 4, 16, nullptr).isEmpty());
  EXPECT_TRUE(Image::fromBGRA8(bytes.data(), 4, 4, 15, nullptr).isEmpty());
  EXPECT_TRUE(Image::fromQImage(QImage()).isEmpty());
}

TEST(ImageSourceTest, QImageTopRowIsTheTopOfThePictureAndColoursAreLinearised) {
  QImage layer(3, 2, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  layer.setPixel(0, 0, qRgba(255, 0, 0, 255));   // top-left, opaque red
  layer.setPixel(2, 1, qRgba(64, 64, 64, 128));  // bottom-right, half-transparent grey (premultiplied)
  const Image image = Image::fromQImage(layer, {10, -5});
  EXPECT_EQ(image.extent(), (Rect{10, -5, 3, 2}));
  Context context(1);
  expectPixelNear(context.pixelAt(image, 10, -4), {1, 0, 0, 1});
  const float lin = static_cast<float>(srgbToLinear(128.0 / 255.0));
  expectPixelNear(context.pixelAt(image, 12, -5), grey(lin, 128 / 255.0f), 2e-3f);
  expectPixelNear(context.pixelAt(image, 11, -5), {0, 0, 0, 0});
}

TEST(ImageRenderTest, RenderOverwritesTheWholeBoundsAndEncodesPremultipliedSrgb) {
  // A half-transparent white square in the middle of a 4 x 4 render; the rest must come out transparent even
  // though the buffer held other bytes.
  const Image square = Image::constantColor({1, 1, 1, 0.5}).cropped({1, 1, 2, 2});
  Context context(2);
  std::vector<std::uint8_t> out(16 * 4, 0x77);
  context.render(square, {0, 0, 4, 4}, out.data(), 16);
  for (int row = 0; row < 4; ++row) {
    for (int x = 0; x < 4; ++x) {
      const std::uint8_t* p = &out[std::size_t(row) * 16 + std::size_t(x) * 4];
      const bool inside = row >= 1 && row <= 2 && x >= 1 && x <= 2;
      EXPECT_EQ(p[3], inside ? 128 : 0);
      EXPECT_EQ(p[0], inside ? 128 : 0) << "premultiplied white at half alpha";
    }
  }
}

TEST(ImageRenderTest, ValuesAreClampedOnlyAtTheEnd) {
  // A colour pushed above 1 and brought back keeps its value: intermediates are not clamped.
  const Image base = makeImage(1, 1, [](int, int) { return grey(0.5f); });
  const Image up = base.applyingFilter("CIColorMatrix", {{"inputRVector", Vector{4, 0, 0, 0}}});
  const Image down = up.applyingFilter("CIColorMatrix", {{"inputRVector", Vector{0.25, 0, 0, 0}}});
  Context context(1);
  EXPECT_NEAR(context.pixelAt(up, 0, 0).r, 2.0f, 1e-5f);
  EXPECT_NEAR(context.pixelAt(down, 0, 0).r, 0.5f, 1e-5f);
  std::uint8_t bgra[4];
  context.render(up, {0, 0, 1, 1}, bgra, 4);
  EXPECT_EQ(bgra[2], 255);
}

TEST(ImageGeometryTest, ExtentsFollowCoreImageRules) {
  const Image a = makeImage(10, 10, [](int, int) { return grey(1); });
  EXPECT_TRUE(Image().isEmpty());
  EXPECT_TRUE(Image::constantColor({1, 0, 0, 1}).extent().isInfinite());
  EXPECT_EQ(a.cropped({5, -3, 20, 6}).extent(), (Rect{5, 0, 5, 3}));
  EXPECT_TRUE(a.cropped({20, 20, 5, 5}).isEmpty());
  EXPECT_TRUE(a.clampedToExtent().extent().isInfinite());
  EXPECT_EQ(a.transformed(Affine::scale(2, 0.5).translated(1, 1)).extent(), (Rect{2, 0.5, 20, 5}));
  EXPECT_EQ(a.gaussianBlurred(2).extent(), (Rect{-6, -6, 22, 22}));
  const Image b = a.transformed(Affine::translation(-30, 40));
  EXPECT_EQ(b.compositedOver(a).extent(), (Rect{-30, 0, 40, 50}));
  EXPECT_EQ(Image().compositedOver(a).extent(), a.extent());
}

TEST(ImageGeometryTest, CropCutsAtPixelCentres) {
  const Image a = makeImage(4, 1, [](int x, int) { return grey(0.1f * (x + 1)); });
  Context context(1);
  const Image c = a.cropped({0.6, 0, 2.0, 1});  // centres 0.5 out, 1.5 and 2.5 in, 3.5 out
  EXPECT_EQ(c.extent(), (Rect{0.6, 0, 2.0, 1}));
  const auto px = context.renderPixels(c, {0, 0, 4, 1});
  EXPECT_EQ(px[0].a, 0);
  EXPECT_NEAR(px[1].r, 0.2f, 1e-6f);
  EXPECT_NEAR(px[2].r, 0.3f, 1e-6f);
  EXPECT_EQ(px[3].a, 0);
}

TEST(ImageGeometryTest, BilinearSamplingUsesPixelCentres) {
  const Image a = makeImage(2, 1, [](int x, int) { return grey(x == 0 ? 0.0f : 1.0f); });
  Context context(1);
  // Half a pixel to the right: the first pixel's centre falls between nothing (transparent) and the black pixel,
  // the second between black and white.
  const auto shifted = context.renderPixels(a.transformed(Affine::translation(0.5, 0)), {0, 0, 3, 1});
  expectPixelNear(shifted[0], {0, 0, 0, 0.5f});
  expectPixelNear(shifted[1], grey(0.5f));
  expectPixelNear(shifted[2], grey(1.0f, 0.5f));
  // Scaled by 2: output centre 1.5 maps to source 0.75, a quarter of the way from centre 0.5 to centre 1.5.
  const auto scaled = context.renderPixels(a.transformed(Affine::scale(2, 1)), {0, 0, 4, 1});
  expectPixelNear(scaled[1], grey(0.25f));
  expectPixelNear(scaled[2], grey(0.75f));
  // Rotated by 180 degrees about the picture's centre (general path): the pixels swap.
  const Image turned = a.transformed(Affine::translation(1, 0.5).rotated(M_PI).translated(-1, -0.5));
  const auto rotated = context.renderPixels(turned, {0, 0, 2, 1});
  expectPixelNear(rotated[0], grey(1.0f), 1e-5f);
  expectPixelNear(rotated[1], grey(0.0f), 1e-5f);
}

TEST(ImageGeometryTest, ConsecutiveTransformsFoldIntoOneResample) {
  const Image a = makeImage(3, 1, [](int x, int) { return grey(x * 0.5f); });
  // Two half-pixel moves fold into one whole-pixel move, which copies exactly; resampled one after the other
  // they would blur.
  const Image folded = a.transformed(Affine::translation(0.5, 0)).transformed(Affine::translation(0.5, 0));
  const auto* node = dynamic_cast<const detail::AffineNode*>(folded.node().get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->inputs()[0], a.node());
  Context context(1);
  const auto px = context.renderPixels(folded, {0, 0, 4, 1});
  expectPixelNear(px[0], {0, 0, 0, 0});
  expectPixelNear(px[1], grey(0.0f));
  expectPixelNear(px[2], grey(0.5f));
  expectPixelNear(px[3], grey(1.0f));
  // A scale and its inverse fold back to the image itself.
  EXPECT_EQ(a.transformed(Affine::scale(0.035, 0.035)).transformed(Affine::scale(1 / 0.035, 1 / 0.035)).node(),
            a.node());
}

TEST(ImageGeometryTest, AMoveAfterAPerspectiveMapFoldsIntoIt) {
  // The tilted floating box is placed by a move: one resample, onto the moved corners. A whole-pixel move of the
  // folded map shows the unmoved map's pixels where they were moved to.
  const Image picture = makeImage(40, 30, [](int x, int y) {
    return Pixel{0.02f * float(x), 0.03f * float(y), 0.5f, 1};
  });
  const auto tilted = filters::perspectiveTransform(
      picture, {.topLeft = {4, 28}, .topRight = {40, 30}, .bottomRight = {40, 0}, .bottomLeft = {4, 2}});
  ASSERT_TRUE(tilted);
  const Image moved = tilted->transformed(Affine::translation(10, -5));
  const auto* node = dynamic_cast<const detail::PerspectiveNode*>(moved.node().get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->inputs()[0], picture.node());
  EXPECT_EQ(moved.extent(), tilted->extent().translated(10, -5));
  Context context(1);
  const auto before = context.renderPixels(*tilted, {0, 0, 40, 30});
  const auto after = context.renderPixels(moved, {10, -5, 50, 25});
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    ASSERT_NEAR(after[i].r, before[i].r, 1e-4) << i;
    ASSERT_NEAR(after[i].g, before[i].g, 1e-4) << i;
    ASSERT_NEAR(after[i].a, before[i].a, 1e-4) << i;
  }
}

TEST(ImageGeometryTest, NegativeOriginsAndClampedEdges) {
  const Image a =
      makeImage(2, 2, [](int x, int y) { return grey(0.25f * (x + 2 * y)); }).transformed(Affine::translation(-5, -7));
  EXPECT_EQ(a.extent(), (Rect{-5, -7, 2, 2}));
  Context context(2);
  expectPixelNear(context.pixelAt(a, -4, -6), grey(0.75f));
  const Image clamped = a.clampedToExtent();
  expectPixelNear(context.pixelAt(clamped, -100, -100), grey(0.0f));
  expectPixelNear(context.pixelAt(clamped, 50, -6), grey(0.75f));
  expectPixelNear(context.pixelAt(clamped, -4, 90), grey(0.75f));
  expectPixelNear(context.pixelAt(clamped, -90, -6), grey(0.5f));
}

TEST(ImageCompositeTest, SourceOverMixesPremultipliedValues) {
  const Image fg = Image::constantColor({1, 0, 0, 0.25}).cropped({0, 0, 2, 1});
  const Image bg = makeImage(3, 1, [](int, int) { return Pixel{0, 0, 0.5f, 1}; });
  Context context(1);
  const auto px = context.renderPixels(fg.compositedOver(bg), {0, 0, 3, 1});
  expectPixelNear(px[0], {0.25f, 0, 0.375f, 1});
  expectPixelNear(px[2], {0, 0, 0.5f, 1});
  // The filter by name gives the same.
  const Image byName = fg.applyingFilter("CISourceOverCompositing", {{kCIInputBackgroundImageKey, bg}});
  expectPixelNear(context.pixelAt(byName, 1, 0), {0.25f, 0, 0.375f, 1});
}

// The crop-before-work rule: a tall picture aspect-filled to the frame costs what the frame costs.
TEST(ImageEvaluationTest, OnlyTheVisibleWindowAndWhatLaterStepsReadIsComputed) {
  auto road = [](int sourceW, int sourceH) {
    std::vector<Pixel> pixels(std::size_t(sourceW) * sourceH, grey(0.5f));
    Image picture = Image::fromPixels(sourceW, sourceH, std::move(pixels));
    const double s = std::max(1280.0 / sourceW, 720.0 / sourceH);
    picture = picture.transformed(Affine::scale(s, s));
    const Rect e = picture.extent();
    picture = picture.transformed(Affine::translation(-(e.x + (e.width - 1280) / 2), -(e.y + (e.height - 720) / 2)));
    const Rect E = picture.extent();
    Image p = picture.applyingFilter("CIColorControls", {{kCIInputSaturationKey, 0.0}, {kCIInputContrastKey, 2.1}});
    p = p.applyingFilter("CIVignette", {{kCIInputIntensityKey, 2.2}, {kCIInputRadiusKey, 1.1}});
    p = p.clampedToExtent().gaussianBlurred(2.5).cropped(E);
    p = Image::constantColor({0, 0, 0, 0.3}).cropped({0, 0, 1280, 83}).compositedOver(p);
    return p.cropped({0, 0, 1280, 720});
  };
  Context context(2);
  std::vector<std::uint8_t> out(5120 * 720);
  // Both sources are scaled, so both roads have the same steps; only the extents differ.
  const auto frame = context.render(road(960, 540), {0, 0, 1280, 720}, out.data(), 5120);
  const auto tall = context.render(road(720, 1280), {0, 0, 1280, 720}, out.data(), 5120);  // extent 1280 x 2276
  // Every step counts its pixels: the scale, the colour pass, the blur (which reads through the clamp without
  // copying it out) and the composite, each over the whole frame.
  EXPECT_GT(frame.evaluatedPixels, 4 * 1280 * 720);
  EXPECT_LT(static_cast<double>(tall.evaluatedPixels), 1.05 * static_cast<double>(frame.evaluatedPixels));
}

}  // namespace
}  // namespace vidlark::gfx
