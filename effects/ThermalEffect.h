#pragma once

#include "effects/EffectDescriptor.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// "Thermal": a blurred heat-camera look, brightness mapped onto a blue-green-yellow-red ramp, under a vignette.
// Without its colour kernel the input is returned unchanged; when the kernel gives no output, the blurred,
// vignetted picture without the ramp.
gfx::Image applyThermal(const gfx::Image& picture);

extern const EffectDescriptor kThermalDescriptor;

}  // namespace vidlark::effects
