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

Pixel straightLinear(const Color& c) {
  return {static_cast<float>(srgbToLinear(c.red)), static_cast<float>(srgbToLinear(c.green)),
          static_cast<float>(srgbToLinear(c.blue)), static_cast<float>(c.alpha)};
}

std::array<float, 4> row(const Vector& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3])};
}

Image wrap(NodeRef node) {
  return Image(std::move(node));
}

}  // namespace

const std::vector<std::string>& Filter::names() {
  static const std::vector<std::string> all = {"CIBlendWithMask",
                                               "CIBloom",
                                               "CIColorControls",
                                               "CIColorInvert",
                                               "CIColorMatrix",
                                               "CIColorMonochrome",
                                               "CIConstantColorGenerator",
                                               "CIDisplacementDistortion",
                                               "CIEdges",
                                               "CIFalseColor",
                                               "CIGammaAdjust",
                                               "CIGaussianBlur",
                                               "CIHueAdjust",
                                               "CILinearGradient",
                                               "CIMultiplyCompositing",
                                               "CIPerspectiveTransform",
                                               "CIRadialGradient",
                                               "CIRandomGenerator",
                                               "CIScreenBlendMode",
                                               "CISourceOverCompositing",
                                               "CIVignette"};
  return all;
}

std::optional<Filter> Filter::make(std::string_view name) {
  const auto& all = names();
  if (std::find(all.begin(), all.end(), name) == all.end())
    return std::nullopt;
  if (!ScopedUnavailable::canMake(name))
    return std::nullopt;
  return Filter(std::string(name));
}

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

const Image* Filter::image(std::string_view key) const {
  const FilterValue* v = value(key);
  return v ? v->image() : nullptr;
}

std::optional<Image> Filter::outputImage() const {
  if (!ScopedUnavailable::givesOutput(name_))
    return std::nullopt;
  const std::string& n = name_;

  // Generators.
  if (n == "CIRandomGenerator")
    return wrap(std::make_shared<detail::RandomNode>());
  if (n == "CIConstantColorGenerator")
    return Image::constantColor(color(kCIInputColorKey, {0, 0, 0, 1}));
  if (n == "CILinearGradient") {
    const Vector p0 = vector("inputPoint0", {0, 0}), p1 = vector("inputPoint1", {200, 200});
    return wrap(std::make_shared<detail::LinearGradientNode>(Point{p0.x(), p0.y()}, Point{p1.x(), p1.y()},
                                                             straightLinear(color("inputColor0", {1, 1, 1, 1})),
                                                             straightLinear(color("inputColor1", {0, 0, 0, 1}))));
  }
  if (n == "CIRadialGradient") {
    const Vector c = vector(kCIInputCenterKey, {150, 150});
    return wrap(std::make_shared<detail::RadialGradientNode>(
        Point{c.x(), c.y()}, number("inputRadius0", 5), number("inputRadius1", 100),
        straightLinear(color("inputColor0", {1, 1, 1, 1})), straightLinear(color("inputColor1", {0, 0, 0, 1}))));
  }

  const Image* inputPtr = image(kCIInputImageKey);
  if (inputPtr == nullptr)
    return std::nullopt;
  const Image& input = *inputPtr;

  // Compositing.
  if (n == "CISourceOverCompositing" || n == "CIScreenBlendMode" || n == "CIMultiplyCompositing") {
    const Image* background = image(kCIInputBackgroundImageKey);
    if (background == nullptr)
      return std::nullopt;
    if (n == "CISourceOverCompositing")
      return input.compositedOver(*background);
    if (n == "CIScreenBlendMode") {
      if (input.isEmpty())
        return *background;
      if (background->isEmpty())
        return input;
      return wrap(detail::makeBlend(input.node(), background->node(), detail::BlendNode::Mode::screen));
    }
    if (input.isEmpty() || background->isEmpty())
      return Image();
    return wrap(
        std::make_shared<detail::BlendNode>(input.node(), background->node(), detail::BlendNode::Mode::multiply));
  }
  if (n == "CIBlendWithMask") {
    const Image* bg = image(kCIInputBackgroundImageKey);
    const Image* mask = image(kCIInputMaskImageKey);
    const Image background = bg ? *bg : Image();
    if (mask == nullptr || mask->isEmpty() || input.isEmpty())
      return background;
    return wrap(std::make_shared<detail::BlendWithMaskNode>(input.node(), background.node(), mask->node()));
  }

  if (input.isEmpty())
    return Image();

  // Geometry and neighbourhoods.
  if (n == "CIGaussianBlur")
    return input.gaussianBlurred(number(kCIInputRadiusKey, 10));
  if (n == "CIBloom") {
    const double radius = number(kCIInputRadiusKey, 10);
    const Image blurred = input.gaussianBlurred(radius);
    return wrap(std::make_shared<detail::BloomCombineNode>(input.node(), blurred.node(),
                                                           static_cast<float>(number(kCIInputIntensityKey, 0.5))));
  }
  if (n == "CIEdges") {
    return wrap(std::make_shared<detail::EdgesNode>(input.node(), static_cast<float>(number(kCIInputIntensityKey, 1))));
  }
  if (n == "CIDisplacementDistortion") {
    const Image* map = image("inputDisplacementImage");
    if (map == nullptr)
      return std::nullopt;
    return wrap(std::make_shared<detail::DisplacementNode>(input.node(), map->node(),
                                                           static_cast<float>(number(kCIInputScaleKey, 50))));
  }
  if (n == "CIPerspectiveTransform") {
    if (input.extent().isInfinite())
      return input;
    auto pt = [&](const char* key, Vector fallback) {
      const Vector v = vector(key, fallback);
      return Point{v.x(), v.y()};
    };
    const std::array<Point, 4> quad = {pt("inputBottomLeft", {155, 153}), pt("inputBottomRight", {548, 140}),
                                       pt("inputTopRight", {646, 507}), pt("inputTopLeft", {118, 484})};
    return wrap(std::make_shared<detail::PerspectiveNode>(input.node(), quad));
  }

  // Colour.
  if (n == "CIColorControls") {
    const float s = static_cast<float>(number(kCIInputSaturationKey, 1));
    const float b = static_cast<float>(number(kCIInputBrightnessKey, 0));
    const float c = static_cast<float>(number(kCIInputContrastKey, 1));
    if (s == 1 && b == 0 && c == 1)
      return input;
    return wrap(std::make_shared<detail::ColorControlsNode>(input.node(), s, b, c));
  }
  if (n == "CIColorMatrix") {
    const std::array<std::array<float, 4>, 5> rows = {
        row(vector("inputRVector", {1, 0, 0, 0})), row(vector("inputGVector", {0, 1, 0, 0})),
        row(vector("inputBVector", {0, 0, 1, 0})), row(vector("inputAVector", {0, 0, 0, 1})),
        row(vector("inputBiasVector", {0, 0, 0, 0}))};
    return wrap(std::make_shared<detail::ColorMatrixNode>(input.node(), rows));
  }
  if (n == "CIColorMonochrome") {
    return wrap(std::make_shared<detail::ColorMonochromeNode>(
        input.node(), straightLinear(color(kCIInputColorKey, {0.6, 0.45, 0.3, 1})),
        static_cast<float>(number(kCIInputIntensityKey, 1))));
  }
  if (n == "CIFalseColor") {
    return wrap(std::make_shared<detail::FalseColorNode>(input.node(),
                                                         straightLinear(color("inputColor0", {0.3, 0, 0, 1})),
                                                         straightLinear(color("inputColor1", {1, 0.9, 0.8, 1}))));
  }
  if (n == "CIColorInvert")
    return wrap(std::make_shared<detail::ColorInvertNode>(input.node()));
  if (n == "CIGammaAdjust") {
    return wrap(std::make_shared<detail::GammaAdjustNode>(input.node(), static_cast<float>(number("inputPower", 1))));
  }
  if (n == "CIHueAdjust")
    return wrap(std::make_shared<detail::HueAdjustNode>(input.node(), number(kCIInputAngleKey, 0)));
  if (n == "CIVignette") {
    if (input.extent().isInfinite())
      return input;
    return wrap(std::make_shared<detail::VignetteNode>(input.node(),
                                                       static_cast<float>(number(kCIInputIntensityKey, 0)),
                                                       static_cast<float>(number(kCIInputRadiusKey, 1))));
  }
  return std::nullopt;
}

}  // namespace vidlark::gfx
