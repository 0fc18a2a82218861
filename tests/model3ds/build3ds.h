#pragma once
// Small 3DS files made chunk by chunk for the reader tests.
#include <string>
#include <vector>

#include "geometry/vecmath.h"
#include "model3ds/writer3ds.h"
#include "geometry/scene3d.h"

inline const SceneObject* objectNamed(const Scene3D& s, const std::string& name) {
    for (const SceneObject& o : s.objects)
        if (o.name == name) return &o;
    return nullptr;
}

// What one mesh chunk holds: the object name, vertices, faces, mapping and optionally its axes.
struct MeshData {
    std::string name;
    std::vector<Vector3> positions;
    std::vector<Triangle> faces;
    std::vector<TexCoord2> mapping;
    bool axes = false;
    // Three axes of three components each, then the origin; used only when axes is true.
    float axesValues[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

inline void writeMesh(ChunkWriter& w, const MeshData& m) {
    writeMeshChunk(w, m.name, m.positions, m.faces, m.mapping, std::vector<uint32_t>(m.faces.size(), 1),
                   m.axes ? m.axesValues : nullptr);
}

inline MeshData triangleMesh(const std::string& name) {
    return MeshData{name, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {}};
}

// Node header chunk (0xB010).
inline void writeNodeHeader(ChunkWriter& w, const std::string& name, uint16_t parent) {
    w.begin(0xB010);
    w.str(name);
    w.u16(0), w.u16(0), w.u16(parent);
    w.end();
}

// One key of a keyframer track: its frame, which spline values follow, and the values.
struct TrackKey {
    uint32_t frame;
    uint16_t splineFlags;
    std::vector<float> spline;  // one float per set flag bit
    std::vector<float> value;
};

inline void writeTrack(ChunkWriter& w, uint16_t id, const std::vector<TrackKey>& keys) {
    w.begin(id);
    w.u16(0);
    w.u32(0), w.u32(0);
    w.u32(uint32_t(keys.size()));
    for (const TrackKey& k : keys) {
        w.u32(k.frame);
        w.u16(k.splineFlags);
        for (float f : k.spline) w.f32(f);
        for (float f : k.value) w.f32(f);
    }
    w.end();
}

// main { editor { body } keyframer { frames } } with the callers' chunks.
template <typename Editor, typename Keyframer>
std::vector<uint8_t> file3ds(Editor editor, Keyframer keyframer) {
    ChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    editor(w);
    w.end();
    w.begin(0xB000);
    keyframer(w);
    w.end();
    w.end();
    return w.bytes;
}
