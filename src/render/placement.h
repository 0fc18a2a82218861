#pragma once
// Object placement: the keyframed transform of an object and its parents at a scene time,
// multiplied onto the current OpenGL matrix, forward for drawing or inverse for bringing points
// into the object's space.
#include <cstdint>

#include "geometry/scene_object.h"
#include "geometry/scene3d.h"

// own: include the object's localMatrix and pivot; inverse: the inverse transform.
void placeObject(const Scene3D& scene, int32_t objectIndex, int32_t time, bool own, bool inverse);
void objectTransform(const SceneObject& object, int32_t time, bool own, bool inverse);

// The rotation track at time t; a track without keys is the identity.
Quaternion rotationAt(const RotationTrack& track, int32_t t);
