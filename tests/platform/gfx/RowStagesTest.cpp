#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/CompositeNodes.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Filter.h"
#include "platform/gfx/Filters.h"
#include "platform/gfx/Node.h"
#include "tests/platform/gfx/GfxTestSupport.h"

// A chain of point stages whose only input is a node that finishes its rows runs inside that node's evaluation,
// row by row; anywhere else it runs as a pass of its own. Either way the picture is the same.
namespace vidlark::gfx {
namespace {

using test::samePixels;

// Writes a ramp over its region and lets the context finish each row, counting the rows that the finishing changed
// (which it does only when the evaluator handed it stages).
class RampNode final : public detail::Node {
 public:
  explicit RampNode(Rect extent) : Node(extent, {}) {}
  bool finishesRows() const override { return true; }
  Tile evaluate(detail::EvalContext& ctx, const PixelRect& region, std::vector<Tile>&) const override {
    Tile out = ctx.allocate(region);
    ctx.countPixels(region.area());
    ctx.parallelRows(region, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        float* row = out.row(y);
        for (int x = region.x0; x < region.x1; ++x) {
          const float v = 0.01f * float(x) + 0.02f * float(y);
          float* p = row + (x - region.x0) * 4;
          p[0] = v;
          p[1] = 0.5f * v;
          p[2] = 0.25f;
          p[3] = 1;
        }
        const float before = row[0];
        ctx.finishRow(row, region.x0, y, region.width());
        if (row[0] != before)
          ++finishedRows;
      }
    });
    return out;
  }
  mutable std::atomic<int> finishedRows = 0;
};

TEST(RowStagesTest, ChainsAfterANodeThatFinishesItsRowsRunInsideIt) {
  Context context(2);
  const Rect extent{3, -2, 37, 21};
  const PixelRect window{0, -4, 44, 22};
  auto node = std::make_shared<RampNode>(extent);
  const Image ramp(node);
  // A chain with a crop in it (an identity stage) and colour stages of both planar forms.
  const Image chain = ramp.cropped({5, 0, 30, 15})
                          .applyingFilter("CIColorControls", {{kCIInputSaturationKey, 0.4}, {kCIInputContrastKey, 1.3}})
                          .applyingFilter("CIHueAdjust", {{kCIInputAngleKey, 0.7}});
  // The same chain over the ramp's pixels kept as a picture: run as a pass of its own.
  const Image kept = context.renderToImage(ramp, PixelRect::coveringPixels(extent));
  const Image reference =
      kept.cropped({5, 0, 30, 15})
          .applyingFilter("CIColorControls", {{kCIInputSaturationKey, 0.4}, {kCIInputContrastKey, 1.3}})
          .applyingFilter("CIHueAdjust", {{kCIInputAngleKey, 0.7}});

  // Laid over a picture, the chain is not the end of the render; at the end of a rendered frame it runs inside the
  // ramp too, each row going on to the render as it is finished; with the ramp read twice it runs as a pass of its
  // own.
  const Image clear = Image::constantColor({0, 0, 0, 0}).cropped(window.toRect());
  const Image band = ramp.cropped({0, 16, 40, 3});
  struct Case {
    std::string what;
    Image image;
    Image reference;
    bool insideNode;
  };
  for (const Case& c : {Case{"under a composite", chain.compositedOver(clear), reference, true},
                        Case{"at the end of the render", chain, reference, true},
                        Case{"with the ramp read twice", chain.compositedOver(band),
                             reference.compositedOver(kept.cropped({0, 16, 40, 3})), false}}) {
    const auto expected = context.renderPixels(c.reference, window);
    node->finishedRows = 0;
    const auto actual = context.renderPixels(c.image, window);
    EXPECT_EQ(node->finishedRows.load(), c.insideNode ? 15 : 0) << c.what;
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
      ASSERT_EQ(actual[i].r, expected[i].r) << c.what << ", pixel " << i;
      ASSERT_EQ(actual[i].g, expected[i].g) << c.what << ", pixel " << i;
      ASSERT_EQ(actual[i].b, expected[i].b) << c.what << ", pixel " << i;
      ASSERT_EQ(actual[i].a, expected[i].a) << c.what << ", pixel " << i;
    }
  }
  // renderToImage runs the root's chain through the evaluator's passes, so inside the node.
  node->finishedRows = 0;
  const Image rendered = context.renderToImage(chain, window);
  EXPECT_EQ(node->finishedRows.load(), 15);
  const auto fromImage = context.renderPixels(rendered, window);
  const auto expected = context.renderPixels(reference, window);
  for (std::size_t i = 0; i < fromImage.size(); ++i)
    ASSERT_EQ(fromImage[i].r, expected[i].r) << "pixel " << i;
}

TEST(RowStagesTest, AChainAfterACameraPictureRunsAsItsRowsAreDecoded) {
  // Opaque and translucent BGRA rows, graded and laid over a clear picture (so not the end of the render): the same
  // pixels as the grading of the decoded picture kept apart.
  constexpr int kW = 29, kH = 11;
  std::vector<std::uint8_t> bytes(std::size_t(kW) * kH * 4);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] =
        i % 4 == 3 ? static_cast<std::uint8_t>(i / 4 % 5 == 0 ? 128 : 255) : static_cast<std::uint8_t>(i * 37 % 128);
  const Image camera = Image::fromBGRA8(bytes.data(), kW, kH, kW * 4, nullptr);
  Context context(2);
  const PixelRect window{0, 0, kW, kH};
  auto graded = [](const Image& picture) {
    return picture.applyingFilter("CIColorControls", {{kCIInputSaturationKey, 0.3}, {kCIInputContrastKey, 1.2}})
        .compositedOver(Image::constantColor({0, 0, 0, 0}).cropped({0, 0, kW, kH}));
  };
  EXPECT_TRUE(samePixels(context.renderPixels(graded(camera), window),
                         context.renderPixels(graded(context.renderToImage(camera, window)), window)));
}

TEST(RowStagesTest, AChainAfterAGradientBlendFinishesEveryRowOfThePicture) {
  // A small gradient screened onto a larger picture, then vignetted: the vignette runs inside the blend, on the
  // gradient's rows and on all the others, under a composite and as the root of a frame (where the rows then go
  // straight to the render).
  Context context(2);
  const Image picture = test::makeImage(53, 37, [](int x, int y) {
    return Pixel{0.3f + 0.01f * float(x % 7), 0.2f + 0.02f * float(y % 5), 0.5f, 1};
  });
  auto f = Filter::make("CIRadialGradient");
  f->setValue(kCIInputCenterKey, Vector{20.3, 14.6});
  f->setValue("inputRadius0", 2.0);
  f->setValue("inputRadius1", 8.0);
  f->setValue("inputColor0", Color{1.0, 0.9, 0.7, 0.5});
  f->setValue("inputColor1", Color{1.0, 0.9, 0.7, 0});
  const Image lit = f->outputImage()
                        ->cropped(picture.extent())
                        .applyingFilter("CIScreenBlendMode", {{kCIInputBackgroundImageKey, picture}})
                        .cropped(picture.extent())
                        .applyingFilter("CIVignette", {{kCIInputIntensityKey, 0.8}, {kCIInputRadiusKey, 1.2}});
  const PixelRect window{0, 0, 53, 37};
  const auto asRoot = context.renderPixels(lit, window);
  const auto insideBlend =
      context.renderPixels(lit.compositedOver(Image::constantColor({0, 0, 0, 0}).cropped(window.toRect())), window);
  ASSERT_EQ(insideBlend.size(), asRoot.size());
  for (std::size_t i = 0; i < insideBlend.size(); ++i) {
    ASSERT_EQ(insideBlend[i].r, asRoot[i].r) << "pixel " << i;
    ASSERT_EQ(insideBlend[i].b, asRoot[i].b) << "pixel " << i;
    ASSERT_EQ(insideBlend[i].a, asRoot[i].a) << "pixel " << i;
  }
  // The corner is darkened by the vignette, far from the gradient.
  EXPECT_LT(insideBlend[0].b, 0.45f);
}

TEST(RowStagesTest, BlendsAndBloomsOfAFinishedPictureGiveTheirOwnPassesPixels) {
  // A blurred, graded and faded copy of a picture laid over or screened onto that picture, and a bloom: the blend
  // runs inside the blur as it finishes each row. The same pixels as when the blurred copy is written out first,
  // also where the picture covers only part of the blur (the rows and columns around it read as transparent).
  Context context(2);
  const Image whole = test::makeImage(47, 31, [](int x, int y) {
    const float a = (x < 4 && y < 4) ? 0.0f : 0.55f + 0.45f * float((x * 7 + y * 3) % 11) / 10;
    return Pixel{a * float(x % 9) / 8, a * float(y % 7) / 6, a * float((x + y) % 5) / 4, a};
  });
  const PixelRect bounds{-12, -12, 60, 44};
  auto expectSame = [&](const Image& actual, const Image& expected, float tolerance, const std::string& what) {
    const auto a = context.renderPixels(actual, bounds);
    const auto e = context.renderPixels(expected, bounds);
    ASSERT_EQ(a.size(), e.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_NEAR(a[i].r, e[i].r, tolerance) << what << ", pixel " << i;
      ASSERT_NEAR(a[i].g, e[i].g, tolerance) << what << ", pixel " << i;
      ASSERT_NEAR(a[i].b, e[i].b, tolerance) << what << ", pixel " << i;
      ASSERT_NEAR(a[i].a, e[i].a, tolerance) << what << ", pixel " << i;
    }
  };
  for (const Image& picture : {whole, whole.cropped({5.5, 3, 30, 20})}) {
    for (const double fade : {1.0, 0.4}) {
      const Image glow = picture.gaussianBlurred(2.5)
                             .applyingFilter("CIColorControls", {{"inputBrightness", 0.05}})
                             .applyingFilter("CIColorMatrix", {{"inputAVector", Vector{0, 0, 0, fade}}});
      const Image written = context.renderToImage(glow, bounds);
      for (const char* blend : {"CISourceOverCompositing", "CIScreenBlendMode"}) {
        const Image inBlur = glow.applyingFilter(blend, {{kCIInputBackgroundImageKey, picture}});
        const Image apart = written.applyingFilter(blend, {{kCIInputBackgroundImageKey, picture}});
        expectSame(inBlur, apart, 1e-6f, std::string(blend) + " " + std::to_string(fade));
      }
    }
    const Image bloom = picture.applyingFilter("CIBloom", {{kCIInputRadiusKey, 3.0}, {kCIInputIntensityKey, 0.6}});
    const Image blurred = context.renderToImage(picture.gaussianBlurred(3.0), bounds);
    const Image bloomApart(std::make_shared<detail::BloomCombineNode>(picture.node(), blurred.node(), 0.6f));
    expectSame(bloom, bloomApart, 0, "bloom");
  }
}

TEST(RowStagesTest, AChainAfterAResampledPictureRunsOnEveryRowOfIt) {
  // Rotated, scaled (reaching past the picture's rows, which come out clear) and moved by whole pixels (which shares
  // the picture's pixels), then graded under a composite: the same pixels as the grading of the resampled picture
  // kept apart.
  Context context(2);
  const Image picture = test::makeImage(37, 23, [](int x, int y) {
    return Pixel{0.2f + 0.02f * float(x % 9), 0.1f + 0.03f * float(y % 6), 0.4f, 1};
  });
  const PixelRect window{-6, -6, 44, 30};
  const Image clear = Image::constantColor({0, 0, 0, 0}).cropped(window.toRect());
  auto graded = [&](const Image& resampled) {
    return resampled.applyingFilter("CIColorControls", {{kCIInputSaturationKey, 0.5}, {kCIInputBrightnessKey, 0.1}})
        .compositedOver(clear);
  };
  struct Case {
    const char* what;
    Affine transform;
  };
  for (const Case& c : {Case{"rotated", Affine::translation(18, 11).rotated(0.3).translated(-18, -11)},
                        Case{"scaled", Affine::translation(18, 11).scaled(0.8, 1.3).translated(-18, -11)},
                        Case{"moved", Affine::translation(3, -2)}}) {
    const Image resampled = picture.transformed(c.transform);
    EXPECT_TRUE(samePixels(context.renderPixels(graded(resampled), window),
                           context.renderPixels(graded(context.renderToImage(resampled, window)), window)))
        << c.what;
  }
}

// Half of its input, dimmed, over the left half of its region only (the rest it leaves out: no pixels there); each
// row it writes is finished.
class LeftHalfNode final : public detail::Node {
 public:
  explicit LeftHalfNode(detail::NodeRef input) : Node(input->extent(), {input}) {}
  bool finishesRows() const override { return true; }
  Tile evaluate(detail::EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override {
    const PixelRect half{region.x0, region.y0, region.x0 + region.width() / 2, region.y1};
    Tile out = ctx.allocate(half);
    ctx.countPixels(half.area());
    for (int y = half.y0; y < half.y1; ++y) {
      for (int x = half.x0; x < half.x1; ++x) {
        const float* p = inputs[0].at(x, y);
        for (int c = 0; c < 4; ++c)
          out.at(x, y)[c] = 0.5f * p[c];
      }
      ctx.finishRow(out.row(y), half.x0, y, half.width());
    }
    return out;
  }
};

TEST(RowStagesTest, AChainAfterABlendThatRunsInsideItsInputRunsThereToo) {
  // Edges of a picture (or half of it, dimmed) screened back onto that picture: the screen runs inside the edges'
  // rows. A grading after it runs there too, after the screen, both under a composite and at the end of the render;
  // a second blend after it runs as a pass of its own. Where the edges' node leaves part of the picture out, the
  // screen there is the picture itself, graded. The same pixels as with the edges kept as a picture first.
  Context context(2);
  const Rect extent{0, 0, 31, 17};
  // Translucent, so that laying the screened picture over it changes what the screen gave.
  const Image background = test::makeImage(31, 17, [](int x, int y) {
    const float v = float((x * 3 + y * y) % 7) / 6, a = 0.3f + 0.1f * float(x % 4);
    return Pixel{v * a, v * a, 0.5f * a, a};
  });
  const Image clear = Image::constantColor({0, 0, 0, 0}).cropped(extent);
  using Recipe = std::function<Image(const Image&)>;
  const Recipe atTheEnd = [&](const Image& edges) {
    return edges.applyingFilter("CIScreenBlendMode", {{kCIInputBackgroundImageKey, background}})
        .applyingFilter("CIColorControls", {{kCIInputSaturationKey, 0.2}, {kCIInputContrastKey, 1.4}});
  };
  const Recipe graded = [&](const Image& edges) { return atTheEnd(edges).compositedOver(clear); };
  const Recipe covered = [&](const Image& edges) {
    return edges.applyingFilter("CIScreenBlendMode", {{kCIInputBackgroundImageKey, background}})
        .compositedOver(background)
        .compositedOver(clear);
  };
  const PixelRect window{0, 0, 31, 17};
  for (const Image& edges :
       {filters::edges(background, 2.0), Image(std::make_shared<LeftHalfNode>(background.node()))}) {
    const Image kept = context.renderToImage(edges, window);
    for (const auto& [what, recipe] :
         {std::pair{"graded", graded}, std::pair{"graded at the end", atTheEnd}, std::pair{"covered", covered}}) {
      EXPECT_TRUE(
          samePixels(context.renderPixels(recipe(edges), window), context.renderPixels(recipe(kept), window), 1e-6f))
          << what;
    }
  }
}

TEST(RowStagesTest, ABlendWaitsForABackgroundWorkedOutAfterTheFinishedPicture) {
  // The ramp comes before the background in the evaluation order, so its rows cannot be blended as they are
  // finished: the blend runs as a pass of its own and the ramp's rows are left as they are.
  Context context(2);
  auto ramp = std::make_shared<RampNode>(Rect{0, 0, 24, 16});
  const Image background = test::makeImage(24, 16, [](int x, int y) { return test::grey(float((x + y) % 5) / 4); })
                               .gaussianBlurred(1.5)
                               .cropped({0, 0, 24, 16});
  const Image screened = Image(ramp).applyingFilter("CIScreenBlendMode", {{kCIInputBackgroundImageKey, background}});
  const auto pixels = context.renderPixels(screened, {0, 0, 24, 16});
  EXPECT_EQ(ramp->finishedRows, 0);
  const auto under = context.renderPixels(background, {0, 0, 24, 16});
  // Screen of the ramp's first pixel (0, 0, 0.25, 1) onto the background.
  EXPECT_NEAR(pixels[0].b, 0.25f + under[0].b - 0.25f * under[0].b, 1e-6f);
}

}  // namespace
}  // namespace vidlark::gfx
