#pragma once

#include "effects/DrunkTrailFrames.h"
#include "effects/EffectDescriptor.h"
#include "effects/KeptPicture.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// The time-driven values of one Drunk Mode frame.
struct DrunkModeMotion {
  double angle;    // sway, radians
  double scale;    // about the centre
  double jitterX;  // moves the picture before the scale and the sway
  double jitterY;
  double ghostX;  // offset of the blurred double
  double ghostY;
  double blur;  // sigma of the final blur
};
DrunkModeMotion drunkModeMotion(double time);

// The transform that moves a point first by the jitter, then scales and sways it about (cx, cy).
gfx::Affine drunkModeTransform(const DrunkModeMotion& motion, double cx, double cy);

// The warm, lifted grade that the trail keeps.
gfx::Image drunkModeGrade(const gfx::Image& picture);

// Drunk Mode: the graded picture with its drifting blurred double, the last three frames laid over it, swayed,
// scaled and blurred. Each call keeps this frame's graded picture in `trail` (rendered with `keeper`).
gfx::Image applyDrunkMode(const gfx::Image& picture, double time, DrunkTrailFrames& trail, KeptPictureRenderer& keeper);

extern const EffectDescriptor kDrunkModeDescriptor;

}  // namespace vidlark::effects
