#pragma once
// Soft-body fixtures shared by the tests and the benchmarks: a FLEX icosphere above a box.
#include <cstdint>
#include <string>

#include "geometry/flex.h"

// A prepared mesh object (normals, bounds, edge list) with the given points and faces.
SceneObject flexMeshObject(const char* name, std::vector<Vector3> positions, std::vector<Triangle> triangles);

// An icosphere of radius 1 with subdivisions levels, centred at centre, not yet flexible.
SceneObject flexSphereObject(int32_t subdivisions, const Vector3& centre);

// A rigid box object from lo to hi, in box (BBOX) contact mode.
SceneObject flexBoxObject(const Vector3& lo, const Vector3& hi);

// Object 0: the box (-2, -2, -1) .. (2, 2, 0); object 1: the sphere made flexible with values,
// its centre height above the box's top face (z = 0).
Scene3D flexDropScene(int32_t subdivisions, const float values[FLEX_VALUE_COUNT], float height);

// The values the tests and benchmarks start from; inside the measured resting ranges.
extern const float FLEX_TEST_VALUES[FLEX_VALUE_COUNT];

// A tovexa-make3ds mesh of an icosphere of radius 1 at centre as raw points and faces, so its
// points are shared and the mesh is closed (a sphere primitive's seam and poles are not).
std::string flexIcosphereMesh(const char* name, int32_t subdivisions, const Vector3& centre);

// Lowest control point's z minus the radius: where the body's surface ends below.
float flexLowestSurface(const SceneObject& body);
