#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gfx/ChannelFringes.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Filter.h"
#include "platform/gfx/Node.h"
#include "platform/gfx/ScaledCopies.h"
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

Image fade(const Image& image, double alpha) {
  return image.applyingFilter("CIColorMatrix", {{"inputAVector", Vector{0, 0, 0, alpha}}});
}

TEST(OnePassStepsTest, ScaledCopiesMatchTheChainOfTransformsFadesAndComposites) {
  Context context(2);
  const Image picture = detailed(90, 60);
  struct Case {
    Point centre;
    std::vector<double> scales;
    double alpha;
    Rect crop;
  };
  for (const Case& c :
       {Case{{45, 30}, {1.075, 1.15, 1.225, 1.3, 1.375, 1.45, 1.525, 1.6, 1.675}, 0.24, {0, 0, 90, 60}},
        Case{{20.5, 41.25}, {1.0, 0.5, 2.0}, 0.7, {0, 0, 90, 60}}, Case{{45, 30}, {1.3}, 1.0, {10.5, 5, 60, 40}}}) {
    Image chain = picture;
    for (double s : c.scales) {
      const Affine m = Affine::translation(c.centre.x, c.centre.y).scaled(s, s).translated(-c.centre.x, -c.centre.y);
      chain = fade(picture.transformed(m).cropped(c.crop), c.alpha).compositedOver(chain).cropped(c.crop);
    }
    const Image onePass = scaledCopiesOver(picture, picture, c.centre, c.scales, c.alpha, c.crop);
    EXPECT_EQ(onePass.extent(), chain.extent());
    expectSamePixels(context, onePass, chain, {-4, -4, 94, 64}, 1e-5f, "scales " + std::to_string(c.scales.size()));
  }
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

TEST(OnePassStepsTest, RadialGradientsAreBlendedWithoutBeingWrittenOut) {
  // A cropped gradient screened or laid over is worked out row by row; the same gradient rendered to pixels first
  // goes through the ordinary blend. Backgrounds: kept pixels that cover the gradient, a smaller worked-out picture
  // (part of the gradient lies where there is no background), and a gradient with a clear outside and no crop.
  Context context(2);
  auto gradient = [](Point c, double r0, double r1) {
    auto f = Filter::make("CIRadialGradient");
    f->setValue(kCIInputCenterKey, Vector{c.x, c.y});
    f->setValue("inputRadius0", r0);
    f->setValue("inputRadius1", r1);
    f->setValue("inputColor0", Color{1.0, 0.9, 0.8, 0.4});
    f->setValue("inputColor1", Color{1.0, 0.9, 0.8, 0});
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
        Case{gradient({20, 15}, 0, 18).cropped({2, 1, 50, 30}), worked}, Case{gradient({40, 10}, 2, 9), kept}}) {
    const Image written = context.renderToImage(c.source, {-5, -5, 65, 45});
    for (const char* blend : {"CISourceOverCompositing", "CIScreenBlendMode"}) {
      const Image direct = c.source.applyingFilter(blend, {{kCIInputBackgroundImageKey, c.background}});
      const Image ordinary = written.applyingFilter(blend, {{kCIInputBackgroundImageKey, c.background}});
      expectSamePixels(context, direct, ordinary, {-5, -5, 65, 45}, 1e-6f, blend);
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
