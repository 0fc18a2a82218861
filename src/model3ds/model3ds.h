#pragma once
// The 3D Studio reader: meshes, omni lights, cameras, the ambient colour and the keyframer
// animation of a ".3DS" file, read into a Scene3D.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "geometry/scene_object.h"
#include "geometry/scene3d.h"

// Initialises scene (initScene3D with the file name) and fills it from the file, read through
// the pack layer. A missing or damaged file leaves an empty or partly filled scene.
void load3dsScene(const std::string& fileName, Scene3D& scene);

// The same from bytes in memory; fileName names the file in messages and the scene.
void load3dsSceneFromBytes(std::span<const uint8_t> bytes, const std::string& fileName, Scene3D& scene);

// Vertex and face normals of a mesh; vertices at the same position share their normal sums.
void computeMeshNormals(SceneObject& object);

// In and out tangents of the keys of a rotation track (only when it has more than two keys).
void buildRotationTangents(RotationTrack& track);

// The mesh defaults every object of a 3DS file starts from.
SceneObject meshDefaults(const std::string& name);

// One chunk of the file as tovexa-3ds lists it.
struct ChunkInfo {
    int depth = 0;
    uint16_t id = 0;
    uint32_t length = 0;
    size_t offset = 0;
    std::string name;     // the chunk's name in the format ("" when it has none here)
    std::string label;    // a name the chunk carries (named objects, node headers)
    std::string problem;  // why the walk stopped here, if it did
};

// The chunk tree of a file, depth first; chunks that hold only data are not entered.
std::vector<ChunkInfo> list3dsChunks(std::span<const uint8_t> bytes);
const char* chunkName(uint16_t id);

// A readable account of what the reader built: objects, parents, tracks, lights, cameras.
std::string describeScene3D(const Scene3D& scene);
