#pragma once
// Vertex distortions of an object, from an undistorted frame of it (OBJDISTORT).
#include <cstdint>

#include "geometry/scene_object.h"

void distortRadialWave(SceneObject& object, int32_t sourceFrame, const float angles[3], const float factors[3],
                       float depth);
void distortTwist(SceneObject& object, int32_t sourceFrame, const float twists[3], const float bulges[3]);
void distortBend(SceneObject& object, int32_t sourceFrame, const float amounts[3]);
