#pragma once

#include "effects/EffectDescriptor.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// "Old TV": a worn black-and-white television picture: hard contrast, a dark vignette, a sideways ripple that
// crawls down the screen, static grain, a rolling tear bar and faint dark scan bands. Without its ripple kernel
// every other step still runs.
gfx::Image applyOldTV(const gfx::Image& picture, double time, KeptAssetMaker* maker = nullptr);

// The ripple's arguments at t (amplitude, frequency, phase reduced to one turn).
inline constexpr double kOldTVWaveAmplitude = 14;
inline constexpr double kOldTVWaveFrequency = 0.07;
inline constexpr double kOldTVWaveRate = 4.5;

extern const EffectDescriptor kOldTVDescriptor;

}  // namespace vidlark::effects
