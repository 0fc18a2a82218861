#pragma once
// The level-of-detail terrain: the error map and scatter map built while loading, and the mesh
// refined around the camera every frame. The mesh build is plain CPU work on the terrain and its
// object (tests and benchmarks run it without a context); drawTerrain reads the GL matrices, runs
// it and draws what it built.
#include <cstdint>

#include "geometry/lod_terrain.h"
#include "geometry/scene3d.h"
#include "render/caps.h"
#include "render/view_matrices.h"

constexpr int32_t TERRAIN_ARRAY_STEP = 4096;  // the object's arrays grow by this many entries

// Node map values of one frame's refinement; only node centres are written.
constexpr uint8_t TERRAIN_NODE_UNSEEN = 128;
constexpr uint8_t TERRAIN_NODE_LEAF = 0;
constexpr uint8_t TERRAIN_NODE_REFINED = 1;
constexpr uint8_t TERRAIN_NODE_SPLIT = 2;  // split only so that fans meet: drawn as refined, holds no object
constexpr uint8_t TERRAIN_NODE_CULLED = 255;

// The view the nodes are tested against: what GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX and
// GL_VIEWPORT give.

// What one build did, beside the mesh in the object and the instances in the terrain.
struct TerrainMeshStats {
    int32_t leaves = 0;
    int32_t forcedSplits = 0;  // leaves split so that neighbours stay within one level
    int32_t droppedLeaves = 0;
    int32_t droppedInstances = 0;
};

// Rebuilds object's vertices, triangles and the terrain's instances for the eye position: nodes
// refined by distance and roughness, small ones tested against view, neighbouring leaves at most
// one level apart, each leaf a fan whose sides meet the neighbours without cracks. Dropped work is
// also added to frameStats().dropped.
TerrainMeshStats buildTerrainMesh(LodTerrain& terrain, SceneObject& object, const Vector3& eye,
                                  const ViewMatrices& view);

// The node map of the last build (width x height values, for tests and the benchmark).
const uint8_t* terrainNodeMap();
void terrainMeshReset();  // releases the scratch the builds keep

// Draws the terrain and its scattered objects for the frame's view (its eye and matrices).
struct SceneView;
void drawTerrain(LodTerrain& terrain, int32_t time, const SceneView& view);
