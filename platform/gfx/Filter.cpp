/*
 * Builds filters by name from a static table sorted by name and turns each into an image node
 * graph. `make` finds the table entry by binary search and keeps a pointer to it. `setValue`
 * stores parameters as key/value pairs. `outputImage` calls that entry's function, which reads the
 * parameters through typed getters that fall back to the defaults. `ScopedUnavailable` is
 * consulted twice: once when a filter is made and again when its output is asked for.
 */
#include "platform/gfx/Filter.h"

#include <algorithm>
#include <array>

#include "platform/gfx/BlurNode.h"
#include "platform/gfx/ColorNodes.h"
#include "platform/gfx/CompositeNodes.h"
#include "platform/gfx/GeneratorNodes.h"
#include "platform/gfx/GeometryNodes.h"
#include "platform/gfx/SourceNodes.h"
#include "platform/gfx/Unavailable.h"

namespace vidlark::gfx {

namespace {

using detail::NodeRef;

// Converts each colour channel with srgbToLinear and leaves alpha untouched, so the pixel is
// straight (not premultiplied). The nodes that take colours (monochrome, false colour, gradients)
// get them in this form.
Pixel straightLinear(const Color& c) {
  return {static_cast<float>(srgbToLinear(c.red)), static_cast<float>(srgbToLinear(c.green)),
          static_cast<float>(srgbToLinear(c.blue)), static_cast<float>(c.alpha)};
}

// Only the first four components are read and each is narrowed to float, giving one row of the
// colour matrix.
std::array<float, 4> row(const Vector& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3])};
}

Image wrap(NodeRef node) {
  return Image(std::move(node));
}

}  // namespace

// One row of the table: the filter's name and the function that computes its output from the
// filter's parameters.
struct Filter::Entry {
  std::string_view name;
  std::optional<Image> (*output)(const Filter&);
};

const std::vector<std::string>& Filter::names() {
  // Built once, on first use, in table order; since the table is sorted, so is this list.
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v;
    for (const Entry& e : table())
      v.emplace_back(e.name);
    return v;
  }();
  return all;
}

std::optional<Filter> Filter::make(std::string_view name) {
  const auto& all = table();
  // Binary search: this only finds entries if the table stays sorted by name under string_view's
  // `<`. An entry out of order can become unfindable even though it is present.
  const auto it =
      std::lower_bound(all.begin(), all.end(), name, [](const Entry& e, std::string_view n) { return e.name < n; });
  // lower_bound gives the first entry not less than the name, so an exact comparison is still
  // needed. For example, "CIBlo" lands on "CIBloom" and is rejected here.
  if (it == all.end() || it->name != name)
    return std::nullopt;
  // Checked only for names the table knows, so unknown names return nothing before this is asked.
  if (!ScopedUnavailable::canMake(name))
    return std::nullopt;
  // The pointer refers into the function-static table, which lives until the program ends, so
  // copies of the filter can keep it.
  return Filter(std::string(name), *it);
}

// Linear search: setting a key again overwrites it in place, so keys are never stored twice. New
// keys are appended in the order they are first set.
void Filter::setValue(std::string_view key, const FilterValue& value) {
  for (auto& [k, v] : values_) {
    if (k == key) {
      v = value;
      return;
    }
  }
  values_.emplace_back(std::string(key), value);
}

const FilterValue* Filter::value(std::string_view key) const {
  for (const auto& [k, v] : values_) {
    if (k == key)
      return &v;
  }
  return nullptr;
}

// The fallback covers both an absent key and a value of another kind, for example a Color stored
// under a number key.
double Filter::number(std::string_view key, double fallback) const {
  const FilterValue* v = value(key);
  return v && v->number() ? *v->number() : fallback;
}

Vector Filter::vector(std::string_view key, const Vector& fallback) const {
  const FilterValue* v = value(key);
  return v && v->vector() ? *v->vector() : fallback;
}

Color Filter::color(std::string_view key, const Color& fallback) const {
  const FilterValue* v = value(key);
  return v && v->color() ? *v->color() : fallback;
}

// There is no default image: this returns null for an absent key and for a value that holds no
// image.
const Image* Filter::image(std::string_view key) const {
  const FilterValue* v = value(key);
  return v ? v->image() : nullptr;
}

// Only the first two components are used, so a position can be given as a 2-vector or a longer
// one.
Point Filter::point(std::string_view key, const Vector& fallback) const {
  const Vector v = vector(key, fallback);
  return {v.x(), v.y()};
}

// Checked on each call, so a filter that was made successfully can still give nothing here.
std::optional<Image> Filter::outputImage() const {
  if (!ScopedUnavailable::givesOutput(name_))
    return std::nullopt;
  return entry_->output(*this);
}

namespace {

// For filters of one input image: nothing without it, the empty image for an empty one.
template <typename Make>
std::optional<Image> ofInput(const Image* input, Make make) {
  // A missing input means a required parameter was never set, so there is no result at all.
  if (input == nullptr)
    return std::nullopt;
  // An empty input gives the empty image without building a node, so `make` only ever sees a
  // non-empty image.
  if (input->isEmpty())
    return Image();
  return make(*input);
}

}  // namespace

// One entry per filter, sorted by name (make finds them by halving).
const std::vector<Filter::Entry>& Filter::table() {
  using Out = std::optional<Image>;
  // Filled in once, on first call. Entries must stay in ascending name order because `make`
  // searches by halving and `names` copies this order.
  static const std::vector<Entry> entries = {
      {filterName::blendWithMask,
       [](const Filter& f) -> Out {
         const Image* input = f.image(kCIInputImageKey);
         // Only the input image is required; a missing background or mask is treated as empty.
         if (input == nullptr)
           return std::nullopt;
         const Image* bg = f.image(kCIInputBackgroundImageKey);
         const Image* mask = f.image(kCIInputMaskImageKey);
         const Image background = bg ? *bg : Image();
         // With no usable mask, or nothing to blend in, the result is the background itself (the
         // empty image when none was given); no node is built.
         if (mask == nullptr || mask->isEmpty() || input->isEmpty())
           return background;
         return wrap(std::make_shared<detail::BlendWithMaskNode>(input->node(), background.node(), mask->node()));
       }},
      {filterName::bloom,
       [](const Filter& f) -> Out {
         return ofInput(f.image(kCIInputImageKey), [&](const Image& input) {
           // The radius is passed through as the blur's sigma, so the blurred image's extent is
           // larger than the input's.
           const Image blurred = input.gaussianBlurred(f.number(kCIInputRadiusKey, 10));
           return wrap(std::make_shared<detail::BloomCombineNode>(
               input.node(), blurred.node(), static_cast<float>(f.number(kCIInputIntensityKey, 0.5))));
         });
       }},
      {filterName::colorControls,
       [](const Filter& f) -> Out {
         return ofInput(f.image(kCIInputImageKey), [&](const Image& input) {
           const float s = static_cast<float>(f.number(kCIInputSaturationKey, 1));
           const float b = static_cast<float>(f.number(kCIInputBrightnessKey, 0));
           const float c = static_cast<float>(f.number(kCIInputContrastKey, 1));
           // Exact comparison: only the three identity values skip the node and return the input
           // unchanged. A saturation of 1.0001 still builds one.
           if (s == 1 && b == 0 && c == 1)
             return input;
           return wrap(std::make_shared<detail::ColorControlsNode>(input.node(), s, b, c));
         });
       }},
      {filterName::colorInvert,
       [](const Filter& f) -> Out {
         return ofInput(f.image(kCIInputImageKey), [](const Image& input) {
           return wrap(std::make_shared<detail::ColorInvertNode>(input.node()));
         });
       }},
      {filterName::colorMatrix,
       [](const Filter& f) -> Out {
         return ofInput(f.image(kCIInputImageKey), [&](const Image& input) {
           // Five rows, the bias last. Each default row is the identity row for its channel, so an
           // unset matrix leaves colours as they were.
           const std::array<std::array<float, 4>, 5> rows = {
               row(f.vector("inputRVector", {1, 0, 0, 0})), row(f.vector("inputGVector", {0, 1, 0, 0})),
               row(f.vector("inputBVector", {0, 0, 1, 0})), row(f.vector("inputAVector", {0, 0, 0, 1})),
               row(f.vector("inputBiasVector", {0, 0, 0, 0}))};
           return wrap(std::make_shared<detail::ColorMatrixNode>(input.node(), rows));
         });
       }},
      {filterName::colorMonochrome,
       [](const Filter& f) -> Out {
         return ofInput(f.image(kCIInputImageKey), [&](const Image& input) {
           return wrap(std::make_shared<detail::ColorMonochromeNode>(
               input.node(), straightLinear(f.color(kCIInputColorKey, {0.6, 0.45, 0.3, 1})),
               static_cast<float>(f.number(kCIInputIntensityKey, 1))));
         });
       }},
      {filterName::constantColorGenerator,
       [](const Filter& f) -> Out {
         // A generator: no image is read, and this branch always gives an image.
         return Image::constantColor(f.color(kCIInputColorKey, {0, 0, 0, 1}));
       }},
      {filterName::displacementDistortion,
       [](const Filter& f) -> Out {
         const Image* input = f.image(kCIInputImageKey);
         if (input == nullptr)
           return std::nullopt;
         // This is checked before the map, so an empty input with no displacement map gives the
         // empty image rather than nothing.
         if (input->isEmpty())
           return Image();
         const Image* map = f.image("inputDisplacementImage");
         // The map is required: a non-empty input with no map gives nothing.
         if (map == nullptr)
           return std::nullopt;
         return wrap(std::make_shared<detail::DisplacementNode>(input->node(), map->node(),
                                                                static_cast<float>(f.number(kCIInputScaleKey, 50))));
       }},
      {filterName::edges,
       [](const Filter& f) -> Out {
         return ofInput(f.image(kCIInputImageKey), [&](const Image& input) {
           return wrap(std::make_shared<detail::EdgesNode>(input.node(),
                                                           static_cast<float>(f.number(kCIInputIntensityKey, 1))));
         });
       }},
      {filterName::falseColor,
       [](const Filter& f) -> Out {
         return ofInput(f.image(kCIInputImageKey), [&](const Image& input) {
           return wrap(std::make_shared<detail::FalseColorNode>(
               input.node(), straightLinear(f.color("inputColor0", {0.3, 0, 0, 1})),
               straightLinear(f.color("inputColor1", {1, 0.9, 0.8, 1}))));
         });
       }},
      {filterName::gammaAdjust,
       [](const Filter& f) -> Out {
         return ofInput(f.image(kCIInputImageKey), [&](const Image& input) {
           return wrap(
               std::make_shared<detail::GammaAdjustNode>(input.node(), static_cast<float>(f.number("inputPower", 1))));
         });
       }},
      {filterName::gaussianBlur,
       [](const Filter& f) -> Out {
         return ofInput(f.image(kCIInputImageKey),
                        [&](const Image& input) { return input.gaussianBlurred(f.number(kCIInputRadiusKey, 10)); });
       }},
      {filterName::hueAdjust,
       [](const Filter& f) -> Out {
         return ofInput(f.image(kCIInputImageKey), [&](const Image& input) {
           // The angle is passed as a double, unlike the other filters' numbers, which are
           // narrowed to float.
           return wrap(std::make_shared<detail::HueAdjustNode>(input.node(), f.number(kCIInputAngleKey, 0)));
         });
       }},
      {filterName::linearGradient,
       [](const Filter& f) -> Out {
         // No input image: the points and colours alone define the gradient, each falling back to
         // its default.
         return wrap(std::make_shared<detail::LinearGradientNode>(
             f.point("inputPoint0", {0, 0}), f.point("inputPoint1", {200, 200}),
             straightLinear(f.color("inputColor0", {1, 1, 1, 1})),
             straightLinear(f.color("inputColor1", {0, 0, 0, 1}))));
       }},
      {filterName::multiplyCompositing,
       [](const Filter& f) -> Out {
         const Image* input = f.image(kCIInputImageKey);
         const Image* background = f.image(kCIInputBackgroundImageKey);
         if (input == nullptr || background == nullptr)
           return std::nullopt;
         // Both images are required; if either one is empty, the product is the empty image.
         if (input->isEmpty() || background->isEmpty())
           return Image();
         return wrap(
             std::make_shared<detail::BlendNode>(input->node(), background->node(), detail::BlendNode::Mode::multiply));
       }},
      {filterName::perspectiveTransform,
       [](const Filter& f) -> Out {
         return ofInput(f.image(kCIInputImageKey), [&](const Image& input) {
           // An infinite extent is returned unchanged, since only a finite extent can be mapped
           // into the quadrilateral.
           if (input.extent().isInfinite())
             return input;
           // The corners are read in the order bottom-left, bottom-right, top-right, top-left,
           // which is the order PerspectiveNode receives them.
           const std::array<Point, 4> quad = {
               f.point("inputBottomLeft", {155, 153}), f.point("inputBottomRight", {548, 140}),
               f.point("inputTopRight", {646, 507}), f.point("inputTopLeft", {118, 484})};
           return wrap(std::make_shared<detail::PerspectiveNode>(input.node(), quad));
         });
       }},
      {filterName::radialGradient,
       [](const Filter& f) -> Out {
         return wrap(std::make_shared<detail::RadialGradientNode>(
             f.point(kCIInputCenterKey, {150, 150}), f.number("inputRadius0", 5), f.number("inputRadius1", 100),
             straightLinear(f.color("inputColor0", {1, 1, 1, 1})),
             straightLinear(f.color("inputColor1", {0, 0, 0, 1}))));
       }},
      {filterName::randomGenerator, [](const Filter&) -> Out { return wrap(std::make_shared<detail::RandomNode>()); }},
      {filterName::screenBlendMode,
       [](const Filter& f) -> Out {
         const Image* input = f.image(kCIInputImageKey);
         const Image* background = f.image(kCIInputBackgroundImageKey);
         if (input == nullptr || background == nullptr)
           return std::nullopt;
         // Screening with nothing leaves the other image, so an empty side returns the other side
         // unchanged.
         if (input->isEmpty())
           return *background;
         if (background->isEmpty())
           return *input;
         // Goes through makeBlend, unlike multiply, which builds its BlendNode directly.
         return wrap(detail::makeBlend(input->node(), background->node(), detail::BlendNode::Mode::screen));
       }},
      {filterName::sourceOverCompositing,
       [](const Filter& f) -> Out {
         const Image* input = f.image(kCIInputImageKey);
         const Image* background = f.image(kCIInputBackgroundImageKey);
         if (input == nullptr || background == nullptr)
           return std::nullopt;
         // Both images are required; empty images are left for compositedOver to handle.
         return input->compositedOver(*background);
       }},
      {filterName::vignette,
       [](const Filter& f) -> Out {
         return ofInput(f.image(kCIInputImageKey), [&](const Image& input) {
           // The vignette's distance is scaled by the extent's half-diagonal, which an infinite
           // extent does not have, so such an input passes through unchanged.
           if (input.extent().isInfinite())
             return input;
           return wrap(std::make_shared<detail::VignetteNode>(input.node(),
                                                              static_cast<float>(f.number(kCIInputIntensityKey, 0)),
                                                              static_cast<float>(f.number(kCIInputRadiusKey, 1))));
         });
       }},
  };
  return entries;
}

}  // namespace vidlark::gfx
