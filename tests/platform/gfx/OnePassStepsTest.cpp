#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/BlurNode.h"
#include "platform/gfx/ChannelFringes.h"
#include "platform/gfx/CompositeNodes.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Filter.h"
#include "platform/gfx/Filters.h"
#include "platform/gfx/GeometryNodes.h"
#include "platform/gfx/LayerStack.h"
#include "platform/gfx/Node.h"
#include "platform/gfx/ScaledCopies.h"
#include "platform/gfx/ScaledCopiesNode.h"
#include "platform/gfx/Simd.h"
#include "platform/gfx/SourceNodes.h"
#include "tests/platform/gfx/GfxTestSupport.h"

// The steps that do in one pass, or not at all, what a chain of ordinary steps does: they must show the same
// picture as the chain.
namespace vidlark::gfx {
namespace {

using test::makeImage;

// A picture with detail everywhere and a transparent corner, so that sampling and edges show.
Image detailed(int w, int h) {
  return makeImage(w, h, [](int x, int y) {
    const float a = (x < 5 && y < 5) ? 0.0f : 0.5f + 0.5f * float((x * 7 + y * 3) % 11) / 10;
    return Pixel{a * float(x % 9) / 8, a * float(y % 7) / 6, a * float((x + y) % 5) / 4, a};
  });
}

void expectSamePixels(Context& context, const Image& actual, const Image& expected, const PixelRect& bounds,
                      float tolerance, const std::string& what) {
  const auto a = context.renderPixels(actual, bounds);
  const auto e = context.renderPixels(expected, bounds);
  int reported = 0;
  for (std::size_t i = 0; i < a.size() && reported < 5; ++i) {
    const float d = std::max(
        {std::abs(a[i].r - e[i].r), std::abs(a[i].g - e[i].g), std::abs(a[i].b - e[i].b), std::abs(a[i].a - e[i].a)});
    if (d > tolerance) {
      ++reported;
      ADD_FAILURE() << what << ": pixel " << i << " differs by " << d;
    }
  }
}

// How many pixels of two renders of the same size differ in any bit.
int differingPixels(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
  int differing = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    differing += (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a) ? 1 : 0;
  return differing;
}

Image fade(const Image& image, double alpha) {
  return image.applyingFilter("CIColorMatrix", {{"inputAVector", Vector{0, 0, 0, alpha}}});
}

// Copies of a picture scaled about `centre` by each of `scales`, faded to `alpha`, over `base`, cropped to `crop`.
struct ZoomCase {
  Point centre;
  std::vector<double> scales;
  double alpha;
  Rect crop;
  const Image* base;
};

TEST(OnePassStepsTest, ScaledCopiesMatchTheChainOfTransformsFadesAndComposites) {
  Context context(2);
  const Image picture = detailed(90, 60);
  // A base of its own that covers only part of the rows and columns (odd sizes, off the origin): where it spans a
  // row the copies are laid straight from it, elsewhere it is copied out first or the row starts transparent.
  const Image partialBase = detailed(51, 33).transformed(Affine::translation(17, 9));
  const std::vector<double> nine = {1.075, 1.15, 1.225, 1.3, 1.375, 1.45, 1.525, 1.6, 1.675};
  for (const ZoomCase& c : {ZoomCase{{45, 30}, nine, 0.24, {0, 0, 90, 60}, &picture},
                            ZoomCase{{20.5, 41.25}, {1.0, 0.5, 2.0}, 0.7, {0, 0, 90, 60}, &picture},
                            ZoomCase{{45, 30}, {1.3}, 1.0, {10.5, 5, 60, 40}, &picture},
                            ZoomCase{{45, 30}, nine, 0.24, {0, 0, 90, 60}, &partialBase},
                            ZoomCase{{30.5, 20}, {0.6, 1.1}, 0.5, {3, 2, 83.5, 57}, &partialBase},
                            ZoomCase{{45, 30}, {0.5}, 0.8, {0, 0, 90, 60}, &partialBase}}) {
    Image chain = *c.base;
    for (double s : c.scales) {
      const Affine m = Affine::translation(c.centre.x, c.centre.y).scaled(s, s).translated(-c.centre.x, -c.centre.y);
      chain = fade(picture.transformed(m).cropped(c.crop), c.alpha).compositedOver(chain).cropped(c.crop);
    }
    const Image onePass = scaledCopiesOver(*c.base, picture, c.centre, c.scales, c.alpha, c.crop);
    const std::string what =
        "scales " + std::to_string(c.scales.size()) + (c.base == &picture ? "" : " over a partial base");
    EXPECT_EQ(onePass.extent(), chain.extent()) << what;
    expectSamePixels(context, onePass, chain, {-4, -4, 94, 64}, 1e-5f, what);
    {
      // The baseline loops give the same picture (or the wide ones are all this machine runs).
      detail::ScopedBaselineLoops hold;
      expectSamePixels(context, onePass, chain, {-4, -4, 94, 64}, 1e-5f, what + ", baseline loops");
    }
  }
}

TEST(OnePassStepsTest, ScaledCopiesKeptAsChannelPlanesGiveTheInterleavedLoopsBytes) {
  if (!detail::wideLoops())
    GTEST_SKIP() << "the planar loops run only where the wide ones do";
  Context context(2);
  // Odd sizes, so that rows end inside a block of eight; 61 rows over two threads, so that bands start mid-copy.
  const Image translucent = detailed(53, 61);
  const Image partialBase = detailed(31, 27).transformed(Affine::translation(7, 11));
  // Opaque but for a band of rows: the rows of a copy at the band's edges mix an opaque row with a translucent one.
  const Image opaque = makeImage(53, 61, [](int x, int y) {
    const float a = (y >= 28 && y < 31) ? 0.6f : 1.0f;
    return Pixel{a * float(x % 9) / 8, a * float(y % 7) / 6, a * float((x + y) % 5) / 4, a};
  });
  const std::vector<double> nine = {1.045, 1.09, 1.135, 1.18, 1.225, 1.27, 1.315, 1.36, 1.405};
  // The same size (eight taps a block exactly), slight and strong enlargements, a crop past the picture (columns at
  // the sides whose taps are clamped), copies cropped apart, and a reduction among them (the interleaved loops);
  // of a translucent picture and of a mostly opaque one.
  for (const Image* picture : {&translucent, &opaque}) {
    for (const ZoomCase& c : {ZoomCase{{26.5, 30.5}, nine, 0.24, {0, 0, 53, 61}, picture},
                              ZoomCase{{20.25, 41.75}, {1.0, 1.01, 3.0}, 0.6, {0, 0, 53, 61}, picture},
                              ZoomCase{{26.5, 30.5}, {1.3, 2.2}, 0.8, {-12.5, -9, 70, 80}, picture},
                              ZoomCase{{11.3, 9.6}, {1.15, 1.7}, 0.5, {2.5, 3, 45.5, 50}, &partialBase},
                              ZoomCase{{26.5, 30.5}, {1.2, 0.7, 1.5}, 0.4, {0, 0, 53, 61}, picture}}) {
      auto copies = [&](bool planar) {
        return Image(std::make_shared<detail::ScaledCopiesNode>(c.base->node(), picture->node(), c.centre, c.scales,
                                                                static_cast<float>(c.alpha), c.crop, planar));
      };
      const PixelRect bounds{-14, -12, 72, 84};
      const auto planar = context.renderPixels(copies(true), bounds);
      const auto interleaved = context.renderPixels(copies(false), bounds);
      ASSERT_EQ(planar.size(), interleaved.size());
      EXPECT_EQ(differingPixels(planar, interleaved), 0)
          << c.scales.size() << " scales about (" << c.centre.x << ", " << c.centre.y << ")"
          << (picture == &opaque ? " of the mostly opaque picture" : "");
    }
  }
}

TEST(OnePassStepsTest, ScaledCopiesOfAnEchoOverAKeptPictureWorkOutTheBlendsRowsThemselves) {
  // The picture (and base) is a faded echo laid over this frame's picture, both kept pixels: the copies take the two
  // pictures as their inputs and blend each row where they read it, with the bytes of the blend worked out first.
  Context context(2);
  const Image current = detailed(57, 43);
  const Image echo = makeImage(57, 43, [](int x, int y) { return test::grey(float((x * 3 + y * 5) % 13) / 12, 0.9f); });
  const Image smallEcho = makeImage(30, 20, [](int x, int y) { return test::grey(float((x + y) % 3) / 2, 1.0f); });
  const std::vector<double> nine = {1.045, 1.09, 1.135, 1.18, 1.225, 1.27, 1.315, 1.36, 1.405};
  struct EchoCase {
    const Image* echo;
    Rect crop;
    std::vector<double> scales;
    bool folds;
  };
  // Cropped to the pictures, off whole pixels inside them, with a reduction among the copies (the interleaved loops),
  // and an echo that covers only part of the picture (not folded).
  for (const EchoCase& c :
       {EchoCase{&echo, {0, 0, 57, 43}, nine, true}, EchoCase{&echo, {3.5, 2.25, 47, 37.5}, {1.1, 1.6}, true},
        EchoCase{&echo, {0, 0, 57, 43}, {1.2, 0.8, 1.3}, true}, EchoCase{&smallEcho, {0, 0, 57, 43}, nine, false}}) {
    const Image echoed = filters::sourceOver(fade(*c.echo, 0.16), current).cropped(c.crop);
    auto copies = [&](bool planar, bool fold) {
      return std::make_shared<detail::ScaledCopiesNode>(echoed.node(), echoed.node(), Point{27.5, 20.5}, c.scales,
                                                        0.24f, c.crop, planar, fold);
    };
    const std::string what = std::to_string(c.scales.size()) + " scales in (" + std::to_string(c.crop.x) + ", " +
                             std::to_string(c.crop.y) + ")";
    EXPECT_EQ(
        dynamic_cast<const detail::PixelsNode*>(detail::behindCrops(copies(true, true)->inputs()[0].get())) != nullptr,
        c.folds)
        << what;
    // All of it, and a corner only (whose copies read rows and columns outside the corner).
    for (const PixelRect& bounds : {PixelRect{-3, -3, 61, 47}, PixelRect{0, 0, 19, 14}}) {
      for (bool planar : {true, false}) {
        const auto folded = context.renderPixels(Image(copies(planar, true)), bounds);
        const auto apart = context.renderPixels(Image(copies(planar, false)), bounds);
        ASSERT_EQ(folded.size(), apart.size());
        EXPECT_EQ(differingPixels(folded, apart), 0)
            << what << (planar ? ", planar loops" : ", interleaved loops") << ", " << bounds.width() << " columns";
      }
    }
  }
}

TEST(OnePassStepsTest, LayerStacksMatchTheChainOfFadesCompositesAndCrops) {
  // Layers that cover the base, reach past it, cover part of it or nothing, at full and partial alpha, over a base
  // that is kept or worked out, cropped to the base or off whole pixels.
  Context context(2);
  const Image kept = detailed(40, 30);
  const Image worked = detailed(30, 20).clampedToExtent().gaussianBlurred(1.3).cropped({4, 3, 30, 20});
  const Image shifted = detailed(40, 30).transformed(Affine::translation(2.5, -1.25)).cropped(kept.extent());
  const Image wide = makeImage(50, 12, [](int x, int y) { return test::grey(float((x + y) % 5) / 4, 0.7f); });
  const Image small = detailed(9, 7).transformed(Affine::translation(20, 15));
  // Blurs on a reduced grid, which the stack enlarges row by row itself: moved by a fraction of a pixel and cropped
  // (as Drunk Mode's ghost is), and clamped.
  const Image ghost = kept.gaussianBlurred(5).transformed(Affine::translation(3.3, -2.2)).cropped({1, 2, 36, 25});
  const Image glow = small.clampedToExtent().gaussianBlurred(2.5);
  ASSERT_NE(dynamic_cast<const detail::BlurNode*>(ghost.node()->inputs()[0].get()), nullptr);
  for (const Image& base : {kept, worked}) {
    for (const Rect& crop : {kept.extent(), Rect{3.4, 2.6, 30.5, 21}}) {
      const std::vector<StackLayer> layers{{ghost, 0.55},  {shifted, 0.55}, {kept, 0.45}, {wide, 1.0},
                                           {Image(), 0.5}, {small, 0.18},   {glow, 0.3}};
      Image chain = base;
      for (const StackLayer& layer : layers)
        chain = fade(layer.picture, layer.alpha).compositedOver(chain).cropped(crop);
      const Image stack = layersOver(base, layers, crop);
      EXPECT_EQ(stack.extent(), chain.extent());
      // Within a rounding step: a blend of two kept pictures may use fused multiply-adds.
      expectSamePixels(context, stack, chain, {-4, -4, 54, 34}, 1e-6f, "layers");
    }
  }
  expectSamePixels(context, layersOver(kept, {}, {1, 1, 20, 20}), kept.cropped({1, 1, 20, 20}), {0, 0, 40, 30}, 0,
                   "no layers");
}

TEST(OnePassStepsTest, ChannelFringesMatchTheChainOfColourMatricesMovesAndScreens) {
  Context context(2);
  // Translucent and transparent parts too, and a picture that does not start at the origin.
  const Image picture = detailed(70, 40).transformed(Affine::translation(3, -2));
  struct Case {
    double red, blue;
    Rect crop;
  };
  for (const Case& c : {Case{2.3, -2.3, picture.extent()}, Case{1, -1, picture.extent()},
                        Case{-0.4, 2.9, {10, 5, 40.5, 20}}, Case{3.7, 0.25, {-10, -10, 100, 60}}}) {
    const Image red = picture
                          .applyingFilter("CIColorMatrix",
                                          {{"inputGVector", Vector{0, 0, 0, 0}}, {"inputBVector", Vector{0, 0, 0, 0}}})
                          .transformed(Affine::translation(c.red, 0));
    const Image blue = picture
                           .applyingFilter("CIColorMatrix",
                                           {{"inputRVector", Vector{0, 0, 0, 0}}, {"inputGVector", Vector{0, 0, 0, 0}}})
                           .transformed(Affine::translation(c.blue, 0));
    const Image screen = [](const Image& top, const Image& bottom) {
      return top.applyingFilter("CIScreenBlendMode", {{kCIInputBackgroundImageKey, bottom}});
    }(red, blue);
    const Image chain =
        screen.applyingFilter("CIScreenBlendMode", {{kCIInputBackgroundImageKey, picture}}).cropped(c.crop);
    const Image onePass = channelFringesScreened(picture, c.red, c.blue, c.crop);
    EXPECT_EQ(onePass.extent(), chain.extent());
    expectSamePixels(context, onePass, chain, {-6, -6, 80, 44}, 2e-6f, "shifts " + std::to_string(c.red));
  }
}

TEST(OnePassStepsTest, SplitChannelsMatchTheChainOfColourMatricesMovesAndScreensToTheBit) {
  Context context(2);
  const Image picture = detailed(70, 40).transformed(Affine::translation(3, -2));
  auto only = [&](const char* kept) {
    const Vector zero{0, 0, 0, 0};
    FilterParameters cleared;
    for (const char* channel : {"inputRVector", "inputGVector", "inputBVector"}) {
      if (std::string(channel) != kept)
        cleared.emplace_back(channel, zero);
    }
    return picture.applyingFilter("CIColorMatrix", cleared);
  };
  auto screen = [](const Image& top, const Image& bottom) {
    return top.applyingFilter("CIScreenBlendMode", {{kCIInputBackgroundImageKey, bottom}});
  };
  struct Case {
    int red, blue;
    Rect crop;
  };
  for (const Case& c :
       {Case{5, -5, picture.extent()}, Case{5, -5, Rect::infinite()}, Case{3, 0, {10, 5, 40.5, 20}},
        Case{-2, 4, {-10, -10, 100, 60}}, Case{0, 0, picture.extent()}, Case{40, -1, picture.extent()}}) {
    const Image red = only("inputRVector").transformed(Affine::translation(c.red, 0));
    const Image blue = only("inputBVector").transformed(Affine::translation(c.blue, 0));
    const Image chain = screen(screen(red, only("inputGVector")), blue).cropped(c.crop);
    const Image onePass = channelsSplitScreened(picture, c.red, c.blue, c.crop);
    const std::string what = "shifts " + std::to_string(c.red) + ", " + std::to_string(c.blue);
    EXPECT_EQ(onePass.extent(), chain.extent()) << what;
    expectSamePixels(context, onePass, chain, {-50, -6, 120, 44}, 0, what);
    detail::ScopedBaselineLoops hold;
    expectSamePixels(context, onePass, chain, {-50, -6, 120, 44}, 0, what + ", baseline loops");
  }
}

TEST(OnePassStepsTest, RadialGradientsAreBlendedWithoutBeingWrittenOut) {
  // A cropped gradient screened or laid over is worked out row by row; the same gradient rendered to pixels first
  // goes through the ordinary blend. Backgrounds: kept pixels that cover the gradient, a smaller worked-out picture
  // (part of the gradient lies where there is no background), and a gradient with a clear outside and no crop.
  Context context(2);
  auto gradient = [](Point c, double r0, double r1, Color c0 = {1.0, 0.9, 0.8, 0.4}, Color c1 = {1.0, 0.9, 0.8, 0}) {
    auto f = Filter::make("CIRadialGradient");
    f->setValue(kCIInputCenterKey, Vector{c.x, c.y});
    f->setValue("inputRadius0", r0);
    f->setValue("inputRadius1", r1);
    f->setValue("inputColor0", c0);
    f->setValue("inputColor1", c1);
    return *f->outputImage();
  };
  const Image kept = detailed(60, 40);
  const Image worked = detailed(30, 20).clampedToExtent().gaussianBlurred(1.2).cropped({10, 8, 30, 20});
  struct Case {
    Image source;
    Image background;
  };
  for (const Case& c :
       {Case{gradient({30, 20}, 3, 25).cropped(kept.extent()), kept},
        Case{gradient({20, 15}, 0, 18).cropped({2, 1, 50, 30}), worked}, Case{gradient({40, 10}, 2, 9), kept},
        // Colours that differ, the clear colour inside (the radii the other way round), an opaque outside (every
        // column lit), a centre off the pixel grid.
        Case{gradient({33.3, 17.6}, 14.5, 1.5, {0.1, 0.2, 0.9, 0}, {0.9, 0.5, 0.1, 0.8}).cropped(kept.extent()), kept},
        Case{gradient({12.7, 30.2}, 4, 16, {0.9, 0.1, 0.3, 0.6}, {0.2, 0.8, 0.4, 1}).cropped({0, 0, 60, 40}), kept}}) {
    const Image written = context.renderToImage(c.source, {-5, -5, 65, 45});
    for (const char* blend : {"CISourceOverCompositing", "CIScreenBlendMode"}) {
      const Image direct = c.source.applyingFilter(blend, {{kCIInputBackgroundImageKey, c.background}});
      const Image ordinary = written.applyingFilter(blend, {{kCIInputBackgroundImageKey, c.background}});
      expectSamePixels(context, direct, ordinary, {-5, -5, 65, 45}, 1e-6f, blend);
      detail::ScopedBaselineLoops hold;
      expectSamePixels(context, direct, ordinary, {-5, -5, 65, 45}, 1e-6f, std::string(blend) + ", baseline loops");
    }
  }
  // Over a resampled picture that covers them, the blends run on its rows as they are finished, one after another
  // and before a colour stage.
  const Image turned =
      kept.transformed(Affine::translation(30, 20).rotated(0.1).translated(-30, -20)).cropped(kept.extent());
  const Image inner = gradient({25, 18}, 2, 20).cropped(kept.extent());
  const Image outer =
      gradient({41.5, 26.2}, 0, 12, {0.2, 0.9, 0.6, 0.7}, {0.9, 0.3, 0.1, 0.1}).cropped({20, 10, 40, 28});
  auto recipe = [&](const Image& first, const Image& second) {
    return filters::colorControls(filters::sourceOver(second, filters::screenBlend(first, turned)),
                                  {.saturation = 0.7, .brightness = 0.05});
  };
  const Image direct = recipe(inner, outer);
  ASSERT_TRUE(direct.node()->inputs()[0]->isPointStage());
  ASSERT_TRUE(direct.node()->inputs()[0]->inputs()[0]->isPointStage());
  const Image ordinary =
      recipe(context.renderToImage(inner, {0, 0, 60, 40}), context.renderToImage(outer, {0, 0, 60, 40}));
  expectSamePixels(context, direct, ordinary, {-5, -5, 65, 45}, 1e-6f, "blends on a resampled picture's rows");
}

TEST(OnePassStepsTest, LayersOfPixelsAreBlendedOnTheBackgroundsRows) {
  // Kept pixels and 8-bit rows (decoded as read), behind a crop, screened or laid over: on the rows of a resampled
  // picture that covers them, on kept pixels, and onto a background smaller than the layer (a pass of its own),
  // against the formulas on the pixels of the two pictures.
  Context context(2);
  const Image keptLayer =
      context.renderToImage(detailed(12, 9).transformed(Affine::translation(20, 14)), {20, 14, 32, 23})
          .cropped({21, 14, 10, 8});
  QImage drawn(12, 9, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 12; ++x) {
      const int a = (x + y) % 3 == 0 ? 0 : 90 + 15 * x;
      drawn.setPixel(x, y, qRgba(a * (x % 4) / 3, a * (y % 3) / 2, a / 2, a));
    }
  }
  const Image eightBit = Image::fromQImage(drawn, {30, 20}).cropped({30, 21, 11, 8});
  const Image base = detailed(60, 40);
  const Image turned =
      base.transformed(Affine::translation(30, 20).rotated(0.1).translated(-30, -20)).cropped(base.extent());
  const Image keptBase = context.renderToImage(base, {0, 0, 60, 40});
  const Image keptSmall = context.renderToImage(base, {0, 0, 25, 40});
  const PixelRect window{-2, -2, 62, 42};
  struct Case {
    std::string name;
    Image layer;
    Image background;
    bool covered;
  };
  for (const Case& c : {Case{"kept layer on a resampled picture", keptLayer, turned, true},
                        Case{"8-bit layer on a resampled picture", eightBit, turned, true},
                        Case{"8-bit layer on kept pixels", eightBit, keptBase, true},
                        Case{"kept layer onto a smaller background", keptLayer, keptSmall, false},
                        Case{"8-bit layer onto a smaller background", eightBit, keptSmall, false}}) {
    const auto under = context.renderPixels(c.background, window);
    const auto top = context.renderPixels(c.layer, window);
    for (const bool over : {true, false}) {
      const Image blended =
          over ? filters::sourceOver(c.layer, c.background) : filters::screenBlend(c.layer, c.background);
      const std::string what = c.name + (over ? ", over" : ", screened");
      ASSERT_NE(dynamic_cast<const detail::LayerBlendNode*>(blended.node().get()), nullptr) << what;
      EXPECT_EQ(blended.node()->isPointStage(), c.covered) << what;
      const auto actual = context.renderPixels(blended, window);
      for (std::size_t i = 0; i < actual.size(); ++i) {
        const Pixel& s = top[i];
        const Pixel& b = under[i];
        auto mix = [&](float sv, float bv) { return over ? sv + bv * (1 - s.a) : sv + bv - sv * bv; };
        const Pixel expected{mix(s.r, b.r), mix(s.g, b.g), mix(s.b, b.b), mix(s.a, b.a)};
        const float d = std::max({std::abs(actual[i].r - expected.r), std::abs(actual[i].g - expected.g),
                                  std::abs(actual[i].b - expected.b), std::abs(actual[i].a - expected.a)});
        ASSERT_LE(d, 1e-6f) << what << ", pixel " << i;
      }
    }
  }
}

TEST(OnePassStepsTest, FadedSourcesAreBlendedWithoutBeingWrittenOut) {
  // The fade applied by the blend as it reads, for source over and screen, at alphas that keep, halve and clear.
  Context context(1);
  const Image top = detailed(40, 30);
  const Image bottom = makeImage(50, 40, [](int x, int y) { return test::grey(float(x + y) / 90, 1); });
  for (double alpha : {1.0, 0.45, 0.0}) {
    for (const char* blend : {"CISourceOverCompositing", "CIScreenBlendMode"}) {
      const Image faded = fade(top, alpha);
      const Image direct = faded.applyingFilter(blend, {{kCIInputBackgroundImageKey, bottom}});
      // The same fade behind an identity crop is not read through: it is worked out as a picture of its own.
      const Image written =
          faded.cropped({-1, -1, 42, 32}).applyingFilter(blend, {{kCIInputBackgroundImageKey, bottom}});
      expectSamePixels(context, direct, written, {0, 0, 50, 40}, 1e-6f, blend);
    }
  }
}

TEST(OnePassStepsTest, BlendsOverAKeptBackgroundGiveTheirFormulas) {
  // A worked-out source (a blur) or a kept one (pixels that others read too, covering part of the background)
  // over or screened on a background that is kept for others: the result is written into the source's own pixels
  // or into new ones, and must still be s k + b (1 - sa k) and s k + b - s k b.
  Context context(1);
  const Image kept = makeImage(40, 30, [](int x, int y) { return test::grey(float(x * y % 13) / 12, 1); });
  const Image blurred = detailed(40, 30).clampedToExtent().gaussianBlurred(1.5).cropped({0, 0, 40, 30});
  const Image keptSource = detailed(30, 20).transformed(Affine::translation(5, 4));
  for (const Image& source : {blurred, keptSource}) {
    const auto s = context.renderPixels(source, {0, 0, 40, 30});
    const auto b = context.renderPixels(kept, {0, 0, 40, 30});
    for (double k : {1.0, 0.3}) {
      const auto over = context.renderPixels(fade(source, k).compositedOver(kept), {0, 0, 40, 30});
      const auto screened = context.renderPixels(
          fade(source, k).applyingFilter("CIScreenBlendMode", {{kCIInputBackgroundImageKey, kept}}), {0, 0, 40, 30});
      for (std::size_t i = 0; i < s.size(); ++i) {
        const float f = static_cast<float>(k);
        const Pixel sk{s[i].r * f, s[i].g * f, s[i].b * f, s[i].a * f};
        test::expectPixelNear(over[i],
                              {sk.r + b[i].r * (1 - sk.a), sk.g + b[i].g * (1 - sk.a), sk.b + b[i].b * (1 - sk.a),
                               sk.a + b[i].a * (1 - sk.a)},
                              1e-6f);
        test::expectPixelNear(screened[i],
                              {sk.r + b[i].r - sk.r * b[i].r, sk.g + b[i].g - sk.g * b[i].g,
                               sk.b + b[i].b - sk.b * b[i].b, sk.a + b[i].a - sk.a * b[i].a},
                              1e-6f);
      }
    }
  }
}

TEST(OnePassStepsTest, RowsRepeatWhenTiledVertically) {
  Context context(1);
  const Image strip = detailed(12, 7).transformed(Affine::translation(3, 10));  // rows 10 ... 16
  const Image tiled = strip.tiledVertically();
  EXPECT_TRUE(tiled.extent().isInfinite());
  // One run without a wrap, one across the wrap, one longer than the period, one far below.
  for (const PixelRect r :
       {PixelRect{3, 12, 15, 15}, PixelRect{3, 14, 15, 19}, PixelRect{0, -3, 18, 20}, PixelRect{3, -7000, 15, -6990}}) {
    const auto px = context.renderPixels(tiled, r);
    for (int y = r.y0; y < r.y1; ++y) {
      const int source = 10 + ((y - 10) % 7 + 7) % 7;
      for (int x = r.x0; x < r.x1; ++x) {
        const Pixel expected = context.pixelAt(strip, x, source);
        test::expectPixelNear(px[static_cast<std::size_t>((y - r.y0) * r.width() + (x - r.x0))], expected, 0);
      }
    }
  }
}

TEST(OnePassStepsTest, LinearGradientsComputeNothingBeyondAClearEnd) {
  Context context(1);
  struct Case {
    Point p0, p1;
    Color c0, c1;
    PixelRect clearPart;  // transparent, and outside the domain
    PixelRect litPart;    // inside the domain
  };
  const Color white{1, 1, 1, 0.6}, clear{1, 1, 1, 0};
  for (const Case& c : {Case{{0, 10}, {0, 50}, white, clear, {0, 51, 8, 70}, {0, 0, 8, 49}},
                        Case{{0, 50}, {0, 10}, white, clear, {0, -20, 8, 9}, {0, 11, 8, 60}},
                        Case{{0, 10}, {0, 50}, clear, white, {0, -20, 8, 9}, {0, 11, 8, 60}},
                        Case{{30, 0}, {5.5, 0}, white, clear, {-10, 0, 4, 8}, {6, 0, 40, 8}}}) {
    auto filter = Filter::make("CILinearGradient");
    ASSERT_TRUE(filter);
    filter->setValue("inputPoint0", Vector{c.p0.x, c.p0.y});
    filter->setValue("inputPoint1", Vector{c.p1.x, c.p1.y});
    filter->setValue("inputColor0", c.c0);
    filter->setValue("inputColor1", c.c1);
    const Image gradient = *filter->outputImage();
    const PixelRect domain = gradient.node()->domain();
    EXPECT_TRUE(domain.intersected(c.clearPart).isEmpty() || [&] {
      for (const Pixel& p : context.renderPixels(gradient, domain.intersected(c.clearPart)))
        if (p.a != 0)
          return false;
      return true;
    }());
    EXPECT_TRUE(domain.contains(c.litPart));
    for (const Pixel& p : context.renderPixels(gradient, c.clearPart))
      EXPECT_EQ(p.a, 0.0f);
    float lit = 0;
    for (const Pixel& p : context.renderPixels(gradient, c.litPart))
      lit = std::max(lit, p.a);
    EXPECT_GT(lit, 0.01f);
  }
}

TEST(OnePassStepsTest, LinearGradientsGiveTheirProjectionAlongRowsColumnsAndSlants) {
  // Rows of one colour, columns of one colour and a slant, over a region of odd width that starts off the origin
  // (so the one-colour rows and the copied columns must still follow the projection pixel by pixel).
  Context context(2);
  struct Case {
    Point p0, p1;
  };
  const Color c0{1, 0.5, 0.25, 0.9}, c1{0.1, 0.3, 1, 0.2};
  auto straight = [](const Color& c) {
    return Pixel{float(srgbToLinear(c.red)), float(srgbToLinear(c.green)), float(srgbToLinear(c.blue)), float(c.alpha)};
  };
  const Pixel s0 = straight(c0), s1 = straight(c1);
  for (const Case& c : {Case{{3, -4.5}, {3, 20.25}}, Case{{30.5, 2}, {-6, 2}}, Case{{-2, 1}, {17, 9.5}}}) {
    const Image g = *filters::linearGradient({.point0 = c.p0, .point1 = c.p1, .color0 = c0, .color1 = c1});
    const PixelRect r{-7, -9, 30, 24};
    const auto px = context.renderPixels(g, r);
    const double dx = c.p1.x - c.p0.x, dy = c.p1.y - c.p0.y, len2 = dx * dx + dy * dy;
    for (int y = r.y0; y < r.y1; ++y) {
      for (int x = r.x0; x < r.x1; ++x) {
        const double t = std::clamp(((x + 0.5 - c.p0.x) * dx + (y + 0.5 - c.p0.y) * dy) / len2, 0.0, 1.0);
        const float a = float(s0.a + (s1.a - s0.a) * t);
        const Pixel e{float(s0.r + (s1.r - s0.r) * t) * a, float(s0.g + (s1.g - s0.g) * t) * a,
                      float(s0.b + (s1.b - s0.b) * t) * a, a};
        test::expectPixelNear(px[std::size_t((y - r.y0) * r.width() + (x - r.x0))], e, 1e-5f);
      }
    }
  }
}

TEST(OnePassStepsTest, GradientMasksAreReadRowByRowWithTheFormulasPixels) {
  // Masks made of gradients (alone, cropped off whole pixels, and a product of two) are worked out as the blend reads
  // them; the same masks rendered to pixels first go through the ordinary path. Both must give b + (s - b) k, k the
  // mask's clamped luma, over no background, a kept one, and a smaller worked-out one, with a source that covers
  // the masked part or only some of it.
  Context context(2);
  const Image vertical = *filters::linearGradient(
      {.point0 = {0, 2}, .point1 = {0, 21.5}, .color0 = {1, 1, 1, 0.6}, .color1 = {1, 1, 1, 0}});
  const Image slant = *filters::linearGradient(
      {.point0 = {-3, 0}, .point1 = {40, 12}, .color0 = {0.2, 1, 0.6, 1}, .color1 = {1.4, 0.3, 0, 0.8}});
  const Image ring = *filters::radialGradient(
      {.center = {17.5, 3}, .radius0 = 4, .radius1 = 30, .color0 = {1, 1, 1, 1}, .color1 = {1, 1, 1, 0.15}});
  const std::vector<std::pair<std::string, Image>> masks{
      {"vertical", vertical.cropped({0, 0, 36, 28})},
      {"slant off whole pixels", slant.cropped({2.3, -1.6, 29.4, 20.2})},
      {"ring", ring},
      {"product", filters::multiply(vertical.cropped({1, 0, 34, 28}), ring.cropped({0, 0, 36, 28}))}};
  const Image kept = makeImage(36, 28, [](int x, int y) { return test::grey(float(x * y % 13) / 12, 1); });
  const Image worked = detailed(20, 14).clampedToExtent().gaussianBlurred(1.2).cropped({6, 4, 20, 14});
  const Image covering = detailed(40, 30).transformed(Affine::translation(-2, -1));
  const Image partial = detailed(18, 25).transformed(Affine::translation(9, 2));
  const PixelRect bounds{-4, -4, 40, 32};
  for (const auto& [name, mask] : masks) {
    ASSERT_TRUE(detail::GradientMask::of(*mask.node())) << name;
    const Image written = context.renderToImage(mask, bounds);
    ASSERT_FALSE(detail::GradientMask::of(*written.node())) << name;
    for (const Image& background : {Image(), kept, worked}) {
      for (const Image& source : {covering, partial}) {
        const Image direct = filters::blendWithMask(source, background, mask);
        expectSamePixels(context, direct, filters::blendWithMask(source, background, written), bounds, 0, name);
        const auto d = context.renderPixels(direct, bounds);
        const auto s = context.renderPixels(source, bounds);
        const auto b = context.renderPixels(background, bounds);
        const auto m = context.renderPixels(mask, bounds);
        for (std::size_t i = 0; i < d.size(); ++i) {
          const float k = std::clamp(0.2126f * m[i].r + 0.7152f * m[i].g + 0.0722f * m[i].b, 0.0f, 1.0f);
          test::expectPixelNear(d[i],
                                {b[i].r + (s[i].r - b[i].r) * k, b[i].g + (s[i].g - b[i].g) * k,
                                 b[i].b + (s[i].b - b[i].b) * k, b[i].a + (s[i].a - b[i].a) * k},
                                1e-6f);
        }
      }
    }
  }
  // A product with a picture in it is no gradient mask: rendered as a picture of its own, with the same formula.
  EXPECT_FALSE(detail::GradientMask::of(*filters::multiply(vertical, kept).node()));
}

TEST(OnePassStepsTest, GradientMaskedPicturesAreBlendedWithoutBeingWrittenOut) {
  // A picture masked by gradients over nothing, screened or laid over a worked-out, a kept, a smaller or no
  // background: blended as the mask is read, the same as the masked picture written out first.
  Context context(2);
  const Image vertical = *filters::linearGradient(
      {.point0 = {0, 1}, .point1 = {0, 19.5}, .color0 = {1, 1, 1, 0.6}, .color1 = {1, 1, 1, 0}});
  const Image ring = *filters::radialGradient(
      {.center = {14.5, 0}, .radius0 = 3, .radius1 = 25, .color0 = {1, 1, 1, 1}, .color1 = {1, 1, 1, 0.15}});
  const Image picture = detailed(32, 24).transformed(Affine::translation(-1, 2));
  const Image kept = makeImage(36, 28, [](int x, int y) { return test::grey(float(x * y % 13) / 12, 1); });
  const Image worked = detailed(36, 28).clampedToExtent().gaussianBlurred(1.2).cropped({0, 0, 36, 28});
  const Image smaller = worked.cropped({8, 5, 12, 9});
  const PixelRect bounds{-4, -4, 40, 32};
  for (const Image& mask : {vertical.cropped({0, 0, 36, 28}),
                            filters::multiply(vertical.cropped({0, 0, 30, 28}), ring.cropped({0, 0, 36, 28}))}) {
    const Image masked = filters::blendWithMask(picture, Image(), mask);
    const Image written = context.renderToImage(masked, bounds);
    for (const Image& background : {worked, kept, smaller, Image()}) {
      for (const bool over : {true, false}) {
        auto blend = [&](const Image& top) {
          return over ? filters::sourceOver(top, background) : filters::screenBlend(top, background);
        };
        // (Over nothing the blend is the masked picture itself.)
        EXPECT_EQ(dynamic_cast<const detail::MaskedSourceBlendNode*>(blend(masked).node().get()) != nullptr,
                  !background.isEmpty());
        // Within a rounding step: a blend of two kept pictures may use fused multiply-adds.
        expectSamePixels(context, blend(masked), blend(written), bounds, 1e-6f, over ? "over" : "screen");
      }
    }
  }
}

TEST(OnePassStepsTest, ProductsAndDisplacementsGiveTheSamePixelsWhetherOrNotTheirInputsCoverTheRegion) {
  // Inputs that cover the region are read along their rows; inputs that cover part of it are looked up pixel by
  // pixel. A product is the channels' products (clear where either is); a displacement through a map cropped to
  // part of the region moves what the whole map moves inside the crop and nothing outside it, also where the taps
  // fall off the picture.
  Context context(2);
  const Image a = detailed(30, 20);
  const Image b = makeImage(30, 20, [](int x, int y) { return test::grey(float((x + 2 * y) % 7) / 6, 0.8f); });
  const PixelRect bounds{-3, -3, 33, 23};
  const auto pa = context.renderPixels(a, bounds);
  for (const Image& other : {b, b.cropped({4.5, 3, 20, 11})}) {
    const auto product = context.renderPixels(filters::multiply(a, other), bounds);
    const auto po = context.renderPixels(other, bounds);
    for (std::size_t i = 0; i < product.size(); ++i)
      test::expectPixelNear(product[i], {pa[i].r * po[i].r, pa[i].g * po[i].g, pa[i].b * po[i].b, pa[i].a * po[i].a},
                            0);
  }
  const Image map = makeImage(30, 20, [](int x, int y) {
    return Pixel{float((x * 5 + y) % 9) / 8, float((x + y * 3) % 7) / 6, 0.5f, 1};
  });
  // A clamped picture is sampled through the clamp: the same as sampling the clamp's pixels written out first, also
  // where the taps reach far past the picture's edges.
  const Image clamped = a.cropped({2, 1, 20, 15}).clampedToExtent();
  const Image writtenClamp = context.renderToImage(clamped, bounds.grownBy(12, 12));
  for (double scale : {6.0, 21.0}) {
    expectSamePixels(context, filters::displacementDistortion(clamped, map, scale),
                     filters::displacementDistortion(writtenClamp, map, scale).cropped(bounds.toRect()), bounds, 0,
                     "clamped, scale " + std::to_string(scale));
  }
  const PixelRect inside{7, 5, 25, 16};
  for (double scale : {3.0, 17.5}) {
    const Image whole = filters::displacementDistortion(a, map, scale);
    const Image cut = filters::displacementDistortion(a, map.cropped(inside.toRect()), scale);
    const auto w = context.renderPixels(whole, bounds);
    const auto c = context.renderPixels(cut, bounds);
    for (int y = bounds.y0; y < bounds.y1; ++y) {
      for (int x = bounds.x0; x < bounds.x1; ++x) {
        const std::size_t i = std::size_t((y - bounds.y0) * bounds.width() + (x - bounds.x0));
        const bool in = x >= inside.x0 && x < inside.x1 && y >= inside.y0 && y < inside.y1;
        test::expectPixelNear(c[i], in ? w[i] : pa[i], 0);
      }
    }
  }
}

TEST(OnePassStepsTest, UnfusedWideLoopsGiveTheBaselinePixelsToTheBit) {
  // The displacement, the gradient-masked blends and the layer stack stand in for passes of the baseline copy: their
  // wide copy must round every step as it does (no fused multiply-adds). Their inputs are kept pixels and linear
  // gradients, which are the same in both copies.
  Context context(2);
  const Image picture = context.renderToImage(detailed(40, 30).clampedToExtent().gaussianBlurred(1.1), {0, 0, 40, 30});
  const Image map = makeImage(40, 30, [](int x, int y) {
    return Pixel{float((x * 5 + y) % 9) / 8, float((x + y * 3) % 7) / 6, 0.5f, 1};
  });
  const Image vertical =
      *filters::linearGradient({.point0 = {0, 1}, .point1 = {0, 25}, .color0 = {1, 1, 1, 0.6}, .color1 = {1, 1, 1, 0}});
  const Image ring = *filters::linearGradient(
      {.point0 = {-3, 2}, .point1 = {41, 9}, .color0 = {1, 0.8, 1, 1}, .color1 = {0.5, 1, 1, 0.15}});
  const Image displaced = filters::displacementDistortion(picture.clampedToExtent(), map, 13).cropped({0, 0, 40, 30});
  const Image background =
      context.renderToImage(detailed(40, 30).clampedToExtent().gaussianBlurred(0.8), {0, 0, 40, 30});
  const std::vector<std::pair<std::string, Image>> cases{
      {"displacement", displaced},
      {"screened through a row mask",
       filters::screenBlend(filters::blendWithMask(displaced, Image(), vertical.cropped({0, 0, 40, 30})), background)},
      {"laid over through a product mask",
       filters::sourceOver(filters::blendWithMask(displaced, Image(), filters::multiply(vertical, ring)), background)},
      {"layer stack", layersOver(background, {{displaced, 0.55}, {picture, 0.3}}, {0, 0, 40, 30})}};
  for (const auto& [name, image] : cases) {
    const auto wide = context.renderPixels(image, {0, 0, 40, 30});
    std::vector<Pixel> baseline;
    {
      detail::ScopedBaselineLoops hold;
      baseline = context.renderPixels(image, {0, 0, 40, 30});
    }
    for (std::size_t i = 0; i < wide.size(); ++i)
      ASSERT_EQ(wide[i], baseline[i]) << name << ", pixel " << i;
  }
}

TEST(OnePassStepsTest, BlursOfEnlargementsSampleTheReducedGridAndMatchTheFullPath) {
  // Coarse noise (the generator enlarged 20 times): blurred straight from the reduced grid and, behind a crop that
  // hides the enlargement, from every full-resolution pixel.
  Context context(2);
  const Image noise = *Filter::make("CIRandomGenerator")->outputImage();
  const Image coarse = noise.cropped({0, 0, 40, 30}).transformed(Affine::translation(0, 7.3).scaled(20, 20));
  for (double sigma : {3.0, 6.0, 12.0}) {
    const Image sampled = coarse.gaussianBlurred(sigma);
    const Image full = coarse.cropped({-1e6, -1e6, 2e6, 2e6}).gaussianBlurred(sigma);
    expectSamePixels(context, sampled, full, {100, 100, 500, 400}, 0.02f, "sigma " + std::to_string(sigma));
  }
}

TEST(OnePassStepsTest, BlursMovedByAFractionOfAPixelSampleTheirGridThereAndMatchTheMovedBlur) {
  // The move folded into the enlargement against the blur moved by a resample of its own (a crop in between keeps
  // them apart); whole-pixel moves and full-resolution blurs are left to the move itself.
  Context context(2);
  // Broad shapes, which a blur keeps and a wrong move would show: a bright square and a clear strip.
  const Image picture = makeImage(90, 70, [](int x, int y) {
    if (x < 12)
      return Pixel{0, 0, 0, 0};
    const float v = x >= 30 && x < 60 && y >= 20 && y < 50 ? 0.9f : 0.2f;
    return Pixel{v, v * 0.8f, 0.3f, 1};
  });
  struct Case {
    std::string name;
    Image input;
    double sigma;
    Point move;
  };
  const std::vector<Case> cases{{"transparent edges, reduced by 2", picture, 3.0, {2.3, -1.6}},
                                {"transparent edges, reduced by 4", picture, 6.0, {-7.75, 0.5}},
                                {"clamped, reduced by 8", picture.clampedToExtent(), 12.0, {0.4, 13.2}}};
  for (const auto& c : cases) {
    const Image blurred = c.input.gaussianBlurred(c.sigma);
    const Image folded = blurred.transformed(Affine::translation(c.move.x, c.move.y));
    const Rect everywhere{-1e6, -1e6, 2e6, 2e6};
    const Image apart = blurred.cropped(everywhere).transformed(Affine::translation(c.move.x, c.move.y));
    ASSERT_NE(dynamic_cast<const detail::BlurNode*>(folded.node().get()), nullptr) << c.name;
    EXPECT_EQ(folded.extent().intersected(everywhere.translated(c.move.x, c.move.y)), apart.extent()) << c.name;
    expectSamePixels(context, folded, apart, {-30, -30, 130, 110}, 0.01f, c.name);
  }
  const Image wholePixels = picture.gaussianBlurred(6).transformed(Affine::translation(3, -2));
  EXPECT_NE(dynamic_cast<const detail::AffineNode*>(wholePixels.node().get()), nullptr);
  const Image fullResolution = picture.gaussianBlurred(1).transformed(Affine::translation(0.5, 0));
  EXPECT_NE(dynamic_cast<const detail::AffineNode*>(fullResolution.node().get()), nullptr);
}

TEST(OnePassStepsTest, RowsThatOnlyTheRendersOutputReadsGiveTheBytesOfThePictureWrittenOut) {
  // The last node before the output writes each row into a buffer of its own band instead of its tile: the bytes
  // must be those of the same picture worked out as pixels first. Windows tall enough for several bands.
  Context context(2);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(50 * 60 * 4));
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : (i * 37) % 256);
  const Image camera = Image::fromBGRA8(bytes.data(), 50, 60, 50 * 4, nullptr);
  const Image picture = detailed(50, 60);
  std::vector<std::pair<std::string, Image>> cases{
      {"8-bit picture", filters::colorControls(camera, {.saturation = 0.5})},
      {"full-resolution blur", filters::colorControls(picture.gaussianBlurred(1.2), {.brightness = 0.1})},
      {"reduced blur", picture.gaussianBlurred(5)},
      {"reduced blur screened over its input", filters::screenBlend(picture.gaussianBlurred(4), picture)},
      {"resample along rows and columns", picture.transformed(Affine::translation(2.5, -1.25).scaled(1.1, 0.9))},
      {"rotated resample", picture.transformed(Affine::rotation(0.2))}};
  // Blends onto kept pixels, which may not be written: a layer over a picture that covers the window, a layer
  // reaching past a smaller kept picture, and a worked-out picture covering the window (which nothing combines
  // into its producer's rows) over a kept one.
  const PixelRect window{-6, -4, 54, 62};
  const Image kept = context.renderToImage(picture, window);
  const Image keptSmall = context.renderToImage(picture, {5, 5, 40, 50});
  const Image layer = detailed(12, 9).transformed(Affine::translation(35, 45));
  const Image stack = layersOver(picture.clampedToExtent(), {{layer, 0.5}}, window.toRect());
  cases.push_back({"layer over a kept picture", filters::sourceOver(layer, kept)});
  cases.push_back({"layer screened onto a smaller kept picture", filters::screenBlend(layer, keptSmall)});
  cases.push_back({"worked-out picture over a kept one", filters::sourceOver(fade(stack, 0.6), kept)});
  for (const auto& [name, image] : cases) {
    std::vector<std::uint8_t> direct(static_cast<std::size_t>(window.area()) * 4);
    std::vector<std::uint8_t> written(direct.size());
    context.render(image, window.toRect(), direct.data(), window.width() * 4);
    context.render(context.renderToImage(image, window), window.toRect(), written.data(), window.width() * 4);
    EXPECT_EQ(direct, written) << name;
  }
}

// A render whose last stages work on planes encodes the planes as they are, a run at a time: the bytes of the same
// pixels encoded from a kept picture, with the columns the picture does not reach cleared. Rows of several runs,
// translucent and clear pixels, pictures narrower than the window on either side.
TEST(OnePassStepsTest, PlanesEncodedAsTheyStandGiveTheBytesOfThePixels) {
  Context context(2);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(290 * 6 * 4));
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : (i * 37) % 256);
  const Image camera = Image::fromBGRA8(bytes.data(), 290, 6, 290 * 4, nullptr).transformed(Affine::translation(7, 0));
  const Image wide = detailed(600, 5).transformed(Affine::translation(-20, 1));
  const std::vector<std::pair<std::string, Image>> cases{
      {"graded camera picture", filters::colorControls(camera, {.saturation = 0.4, .contrast = 1.2})},
      {"vignetted translucent picture", filters::vignette(wide, {.intensity = 0.8, .radius = 1.5})},
      {"graded blur", filters::gammaAdjust(wide.gaussianBlurred(2), 0.8)}};
  const PixelRect window{0, 0, 310, 7};
  for (const auto& [name, image] : cases) {
    std::vector<std::uint8_t> direct(static_cast<std::size_t>(window.area()) * 4, 0xab);
    std::vector<std::uint8_t> kept(direct.size(), 0xcd);
    context.render(image, window.toRect(), direct.data(), window.width() * 4);
    context.render(context.renderToImage(image, window), window.toRect(), kept.data(), window.width() * 4);
    EXPECT_EQ(direct, kept) << name;
  }
}

// Edges of a colour chain over an 8-bit picture (or of the picture itself) make the chain's rows as they read them,
// and a screen of the edges onto that chain reads those rows: the picture is never worked out, and the pixels are
// those of the same recipe over the chain kept first. Grey and colour chains, windows past the picture's rows and
// columns, tall enough for several bands; a chain that something else also reads is worked out as before.
TEST(OnePassStepsTest, EdgesMakeTheRowsOfAColourChainOverAnEightBitPicture) {
  Context context(2);
  constexpr int w = 70, h = 90;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w * h * 4));
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i % 4 == 3 ? (i / 4 % 13 == 0 ? 90 : 255) : (i * 37 + i / 290) % 256);
  const Image camera = Image::fromBGRA8(bytes.data(), w, h, w * 4, nullptr);
  const PixelRect window{-4, -6, 80, 95};
  // What the edges are combined with: nothing, or the chain screened or laid under them.
  enum class Onto { nothing, screened, laidOver };
  struct Case {
    std::string name;
    std::function<Image(const Image&)> chain;
    Onto onto;
  };
  const auto grey = [](const Image& p) { return filters::colorControls(p, {.saturation = 0, .contrast = 1.6}); };
  const std::vector<Case> cases{
      {"grey chain, screened onto it", grey, Onto::screened},
      {"grey chain, laid over it", grey, Onto::laidOver},
      {"colour chain, screened onto it",
       [](const Image& p) { return filters::gammaAdjust(filters::colorControls(p, {.saturation = 0.7}), 0.8); },
       Onto::screened},
      {"the picture alone", [](const Image& p) { return p; }, Onto::nothing},
      {"grey chain alone", [](const Image& p) { return filters::colorControls(p, {.saturation = 0}); }, Onto::nothing}};
  for (const Case& c : cases) {
    auto recipe = [&](const Image& base) {
      const Image edges = filters::colorControls(filters::edges(base, 2.0), {.brightness = -0.1});
      switch (c.onto) {
        case Onto::nothing:
          return edges;
        case Onto::screened:
          return filters::vignette(filters::screenBlend(edges, base), {.intensity = 0.5});
        case Onto::laidOver:
          // The fade of the edges themselves is read through by the blend.
          return filters::vignette(filters::sourceOver(fade(filters::edges(base, 2.0), 0.7), base), {.intensity = 0.5});
      }
      return edges;
    };
    const Image base = c.chain(camera);
    const Image kept = context.renderToImage(base, PixelRect::coveringPixels(base.extent()));
    // Past the picture on every side, and inside it (no rim to work out pixel by pixel).
    for (const PixelRect& w : {window, PixelRect{5, 7, 60, 80}}) {
      const std::string what = c.name + " in " + std::to_string(w.x0) + ", " + std::to_string(w.y0);
      RenderStats madeStats, keptStats;
      const auto made = context.renderPixels(recipe(base), w, &madeStats);
      // The gamma's vector and single-value paths differ in the last bit, and a chain made over the window's columns
      // takes them for other pixels than the kept one did.
      EXPECT_TRUE(test::samePixels(made, context.renderPixels(recipe(kept), w, &keptStats), 1e-6f)) << what;
      // Kept pixels cost nothing to read; nor does the made chain, which no pass worked out.
      EXPECT_EQ(madeStats.evaluatedPixels, keptStats.evaluatedPixels) << what;
    }
  }
  // The chain read by something else too is worked out once for both.
  const Image base = filters::colorControls(camera, {.saturation = 0});
  const Image both = filters::sourceOver(filters::edges(base, 1.0), base.gaussianBlurred(1.0));
  const Image kept = context.renderToImage(base, PixelRect::coveringPixels(base.extent()));
  EXPECT_TRUE(test::samePixels(
      context.renderPixels(both, window),
      context.renderPixels(filters::sourceOver(filters::edges(kept, 1.0), kept.gaussianBlurred(1.0)), window)));
}

TEST(OnePassStepsTest, RenderedImagesHoldTheRenderedPixels) {
  Context context(2);
  const Image picture = detailed(30, 20).gaussianBlurred(1.5).transformed(Affine::translation(-3, 4));
  for (const PixelRect r : {PixelRect{-5, 2, 25, 22}, PixelRect{-20, -20, 60, 60}}) {
    const Image kept = context.renderToImage(picture, r);
    EXPECT_EQ(kept.extent(), r.toRect());
    expectSamePixels(context, kept, picture.cropped(r.toRect()), {-25, -25, 65, 65}, 0, "kept");
  }
  // A clear colour has nothing to compute, whatever it is cropped to.
  const Image clear = Image::constantColor({0, 0, 0, 0}).cropped({0, 0, 1e5, 1e5});
  EXPECT_EQ(clear.extent(), (Rect{0, 0, 1e5, 1e5}));
  RenderStats stats;
  context.renderPixels(clear, {0, 0, 64, 64}, &stats);
  EXPECT_EQ(stats.evaluatedPixels, 0);
}

// An opaque band laid over the bottom rows: each row from its own picture, the hidden rows of the picture above never
// worked out, whether the bands end a render (read band by band) or feed a later step (joined into one tile).
TEST(OnePassStepsTest, BandsShowEachRowFromItsOwnPictureAndWorkOutNothingHidden) {
  Context context(2);
  const Image picture = detailed(40, 30).gaussianBlurred(2).transformed(Affine::translation(-4, -3));
  const Image band = Image::constantColor({0.2, 0.6, 0.4, 1}).cropped({-10, -10, 60, 18});
  const Image banded = picture.withBandBelow(band, 8);
  const Image joined = band.cropped({-1e4, -1e4, 2e4, 1e4 + 8}).compositedOver(picture.cropped({-1e4, 8, 2e4, 1e4}));
  const PixelRect bounds{-12, -12, 50, 40};
  expectSamePixels(context, banded, joined, bounds, 0, "at the end of the render");
  const Image later = banded.applyingFilter("CIColorMatrix", {{"inputAVector", Vector{0, 0, 0, 0.5}}})
                          .compositedOver(Image::constantColor({1, 0, 0, 1}).cropped({0, 0, 20, 20}));
  const Image laterJoined = joined.applyingFilter("CIColorMatrix", {{"inputAVector", Vector{0, 0, 0, 0.5}}})
                                .compositedOver(Image::constantColor({1, 0, 0, 1}).cropped({0, 0, 20, 20}));
  expectSamePixels(context, later, laterJoined, bounds, 0, "feeding a later step");

  RenderStats bandedStats, fullStats;
  context.renderPixels(banded, bounds, &bandedStats);
  context.renderPixels(band.compositedOver(picture), bounds, &fullStats);
  EXPECT_LT(bandedStats.evaluatedPixels, fullStats.evaluatedPixels);
}

}  // namespace
}  // namespace vidlark::gfx
