#pragma once
// Geometry: the value types and mesh records, and the preparation of loaded meshes (bounds, edge
// lists, tangent frames).
#include <cstdint>
#include <vector>

#include "geometry/scene_object.h"
#include "geometry/vecmath.h"

constexpr float BOUNDS_START = 10000000.0f;

// The box of points widened by widen on every side, in BoxCorners order; no points: the
// inverted start box (widened).
void boundsOfPoints(const std::vector<Vector3>& points, float widen, BoxCorners& bounds);

// Fills bounds from the positions; an object without vertices keeps the inverted start box.
void computeBounds(SceneObject& object);

// Replaces edges and edgeCount with the list that pairs faces sharing an edge and marks open
// edges. Dummies get none; a mesh with more faces than 16-bit edge entries can name, or whose
// faces pile up at a few points (see EDGE_MAX_PAIR_TESTS), gets none and a message on standard
// error.
void buildEdgeList(SceneObject& object);

// The edge rule on any number of faces, with 32-bit face numbers: faceB >= EDGE_OPEN_WIDE marks
// the open edge EDGE_OPEN_WIDE + k. Built from a hash of shared positions.
struct WideEdge {
    uint32_t faceA = 0, faceB = 0;
};
constexpr uint32_t EDGE_OPEN_WIDE = 0xFFFFFFFDu;
// Faces are compared with the faces at their corners' positions: the sum over positions of the
// square of their face counts. Above this (a damaged mesh whose faces pile up at a few points)
// the work and the list could grow with the square of the faces, so there is no list;
// tooDense, when given, says so. A fan of 4096 faces around one point still has its list.
constexpr uint64_t EDGE_MAX_PAIR_TESTS = uint64_t(1) << 24;
std::vector<WideEdge> edgeListEntries(const std::vector<Vector3>& positions,
                                      const std::vector<Triangle>& triangles, bool* tooDense = nullptr);

// The same list by comparing every pair of faces in face order; quadratic, kept to
// check the fast build and to measure it against.
std::vector<WideEdge> edgeListEntriesPairwise(const std::vector<Vector3>& positions,
                                              const std::vector<Triangle>& triangles);

// Unit vertex normals and face normals: unnormalised face normals summed into the vertices,
// summed again over vertices at the same position, then normalised; a zero sum becomes
// (0.57735, 0.57735, 0.57735). Faces naming vertices that do not exist are skipped.
void meshNormals(const std::vector<Vector3>& positions, const std::vector<Triangle>& triangles,
                 std::vector<Vector3>& normals, std::vector<Vector3>& faceNormals);

// A closed sphere mesh of 10 × 4^subdivisions + 2 shared points, counter-clockwise outward.
void meshIcosphere(int32_t subdivisions, float radius, std::vector<Vector3>& positions,
                   std::vector<Triangle>& triangles);

// Per-vertex tangents and binormals for bump mapping; the arrays must hold vertexCount entries.
void computeTangentFrames(SceneObject& object);
// The arrays a bump-mapped object draws with, sized to its vertices: second texture coordinates
// (the first ones where the dot3 form draws refraction from them), the per-vertex light colours of
// the dot3 form, and the tangent frames of the emboss forms. Both forms get what they need, since
// the viewer can switch dot3 and multitexturing during the show. Nothing for dummies.
void prepareBumpArrays(SceneObject& object, bool dot3);

// Positions that compare equal (vec3Equal) get the same class number, every other position its
// own: class[i] == class[j] exactly when vertexSame(positions, i, j).
std::vector<uint32_t> positionClasses(const std::vector<Vector3>& positions);
