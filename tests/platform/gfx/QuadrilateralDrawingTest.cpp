#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Filters.h"
#include "platform/gfx/GeometryNodes.h"
#include "platform/gfx/Simd.h"
#include "tests/platform/gfx/GfxTestSupport.h"

namespace vidlark::gfx {
namespace {

using test::makeImage;

Pixel fill(int x, int y) {
  return {0.2f + 0.7f * float((x * 5 + y * 3) % 13) / 12, 0.3f + 0.5f * float((x + 2 * y) % 7) / 6,
          0.9f - 0.8f * float((x * y) % 5) / 4, 0.5f + 0.5f * float((x + y) % 3) / 2};
}

// A direct bilinear sample of the crop (transparent outside its pixels) at the point the inverse map gives for
// the pixel's centre; transparent outside the pixels the quad's bounds cover and where that point lies outside
// the extent grown by half a pixel.
std::vector<Pixel> reference(const Rect& extent, const PixelRect& crop, const std::array<Point, 4>& quad,
                             const PixelRect& window) {
  const detail::Homography inverse = detail::Homography::rectToQuad(extent, quad).inverted();
  double x0 = quad[0].x, x1 = x0, y0 = quad[0].y, y1 = y0;
  for (const Point& p : quad) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  const PixelRect bounds = PixelRect::coveringPixels({x0, y0, x1 - x0, y1 - y0});
  std::vector<Pixel> out;
  for (int y = window.y0; y < window.y1; ++y) {
    for (int x = window.x0; x < window.x1; ++x) {
      const Point s = inverse.map({x + 0.5, y + 0.5});
      if (!bounds.contains(PixelRect{x, y, x + 1, y + 1}) ||
          !(s.x >= extent.minX() - 0.5 && s.x <= extent.maxX() + 0.5 && s.y >= extent.minY() - 0.5 &&
            s.y <= extent.maxY() + 0.5)) {
        out.push_back({0, 0, 0, 0});
        continue;
      }
      out.push_back(test::bilinearReference(fill, crop, s.x, s.y));
    }
  }
  return out;
}

// Each row's run whose points lie inside the extent with all four taps inside the source is sampled without
// checks. The source is a crop of a larger lit picture, so a tap wrongly taken past the crop reads a neighbour
// instead of transparency; one extent is not on whole pixels, so the extent's and the tile's bounds differ. The
// quads: the box's tilt both ways, a strong foreshortening whose horizon crosses the window (rows where w changes
// sign take the checked path), a mirror, a quad larger than the window. Both loop copies, two threads (row bands).
TEST(PerspectiveNodeTest, RowRunsMatchTheDirectSampleInsideAndAtTheEdges) {
  const Image full = makeImage(61, 41, fill);
  struct Case {
    const char* name;
    Rect extent;                // of the crop
    std::array<Point, 4> quad;  // bottom-left, bottom-right, top-right, top-left
  };
  const Rect whole{11, 7, 37, 23};
  const Rect offGrid{11.3, 7.6, 36.4, 22.8};
  const Case cases[] = {
      {"tilt toward the right", whole, {{{14.3, 9.1}, {48, 7}, {48, 30}, {14.3, 28.9}}}},
      {"tilt toward the left, off the grid", offGrid, {{{11.3, 7.6}, {44.4, 8.74}, {44.4, 29.26}, {11.3, 30.4}}}},
      {"strong foreshortening", whole, {{{-6, 2}, {66, 2}, {34, 26}, {28, 26}}}},
      {"horizon in the window", offGrid, {{{0, 0}, {50, 0}, {31, 40}, {30, 40}}}},
      {"mirrored", whole, {{{48, 7}, {11, 7}, {11, 30}, {48, 30}}}},
      {"beyond the window", offGrid, {{{-30, -20}, {95, -25}, {90, 70}, {-25, 66}}}},
  };
  const PixelRect window{-3, -4, 68, 47};  // odd width
  Context context(2);
  for (const Case& c : cases) {
    const PixelRect crop = PixelRect::centresInside(c.extent);
    const Image source = full.cropped(c.extent);
    const auto tilted = filters::perspectiveTransform(
        source, {.topLeft = c.quad[3], .topRight = c.quad[2], .bottomRight = c.quad[1], .bottomLeft = c.quad[0]});
    ASSERT_TRUE(tilted.has_value()) << c.name;
    const std::vector<Pixel> expected = reference(c.extent, crop, c.quad, window);
    const auto check = [&](const std::string& what) {
      const std::vector<Pixel> actual = context.renderPixels(*tilted, window);
      ASSERT_EQ(actual.size(), expected.size());
      int reported = 0;
      for (std::size_t i = 0; i < actual.size() && reported < 5; ++i) {
        const Pixel &a = actual[i], &e = expected[i];
        if (std::abs(a.r - e.r) > 1e-5f || std::abs(a.g - e.g) > 1e-5f || std::abs(a.b - e.b) > 1e-5f ||
            std::abs(a.a - e.a) > 1e-5f) {
          ++reported;
          const int at = static_cast<int>(i);
          ADD_FAILURE() << what << " pixel " << at % window.width() + window.x0 << ", "
                        << at / window.width() + window.y0 << ": (" << a.r << ", " << a.g << ", " << a.b << ", " << a.a
                        << ") expected (" << e.r << ", " << e.g << ", " << e.b << ", " << e.a << ")";
        }
      }
    };
    check(c.name);
    detail::ScopedBaselineLoops hold;
    check(std::string(c.name) + " (baseline)");
  }
}

}  // namespace
}  // namespace vidlark::gfx
