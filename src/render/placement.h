#pragma once
// Object placement: the keyframed transform of an object and its parents at a scene time,
// multiplied onto a matrix on the CPU, forward for drawing or inverse for bringing points into
// the object's space. The products are the GL matrix stack's, so a loaded result draws as the
// step-by-step calls would.
#include <cstdint>

#include "geometry/scene_object.h"
#include "geometry/scene3d.h"

// m times the placement of object objectIndex at time: parents first (outermost first, found
// through parentIndex), then the object's own tracks; own adds its localMatrix and pivot.
// inverse: m times the inverse, own inverse first, then the parents' inverses.
void placeObject(Matrix4& m, const Scene3D& scene, int32_t objectIndex, int32_t time, bool own, bool inverse);
void objectTransform(Matrix4& m, const SceneObject& object, int32_t time, bool own, bool inverse);

// The rotation track at time t; a track without keys is the identity.
Quaternion rotationAt(const RotationTrack& track, int32_t t);
