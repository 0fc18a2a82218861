// The terrain's error and scatter maps and its per-frame mesh on small height fields, sizes,
// scatter settings, eye positions and view matrices from the fuzz bytes. The mesh it builds must
// name only vertices it wrote, and instances only objects the scatter map may name.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "render/terrain.h"

namespace {

// Reads a terrain, scatter settings and camera values from the fuzz bytes, builds the error map,
// then the scatter map from it, then two frames of mesh into one SceneObject, and aborts when a
// count or index leaves its range. Bytes is the cursor shared by all draws, so the order of the
// reads decides what an input means. Past its end it yields zeros, so short inputs still run to
// the finish.
struct Bytes {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    int32_t i32() {
        uint32_t v = 0;
        for (int k = 0; k < 4; k++) v |= uint32_t(next()) << (8 * k);
        return int32_t(v);
    }
    // Mostly plain values around typical, sometimes the extremes a damaged script can give.
    float value(float typical) {
        // Selectors up to 249 map linearly: with typical 64, 150 gives 64, 0 gives -128 and 249
        // about 191. An exhausted input therefore yields minus twice the typical value.
        const uint8_t sel = next();
        switch (sel) {
        case 250: return std::numeric_limits<float>::quiet_NaN();
        case 251: return std::numeric_limits<float>::infinity();
        case 252: return -std::numeric_limits<float>::infinity();
        case 253: return 3e38f;
        case 254: return -1e20f;
        case 255: return 0;
        default: return typical * float(int32_t(sel) - 100) / 50.0f;
        }
    }
};

void checkMesh(const LodTerrain& t, const SceneObject& o, int32_t objects) {
    // The negative tests come first, since a negative count cast to size_t would be huge.
    if (o.vertexCount < 0 || size_t(o.vertexCount) > o.positions.size() || o.faceCount < 0 ||
        size_t(o.faceCount) > o.triangles.size())
        std::abort();
    for (int32_t f = 0; f < o.faceCount; f++) {
        const Triangle& tri = o.triangles[size_t(f)];
        // Corners are held against vertexCount, not the array size, so an index to a vertex left
        // from an earlier frame also aborts.
        for (int c = 0; c < 3; c++)
            if (tri[c] < 0 || tri[c] >= o.vertexCount) std::abort();
    }
    if (t.instanceCount < 0 || t.instanceCount > TERRAIN_MAX_INSTANCES) std::abort();
    for (int32_t i = 0; i < t.instanceCount; i++)
        if (t.instances[i].object < 0 || t.instances[i].object >= objects) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    LodTerrain t;
    t.width = 1 << (in.next() % 7);  // 1 (refused) to 64
    t.height = 1 << (in.next() % 7);
    t.detailLevel = int32_t(int8_t(in.next()));
    t.sizeX = in.value(64), t.sizeY = in.value(64), t.heightScale = in.value(8);
    const int32_t minHalfSize = int32_t(int8_t(in.next())), shift = int32_t(int8_t(in.next()));
    // A first byte divisible by four takes a full 32-bit count, possibly negative or huge;
    // otherwise the next byte gives 0 to 7.
    const int32_t objects = in.next() % 4 == 0 ? in.i32() : int32_t(in.next() % 8);
    const size_t samples = size_t(t.width) * size_t(t.height);
    t.heights.resize(samples);
    const size_t rest = size > in.at ? size - in.at : 0;
    // Heights take at most half of what is left, so the camera draws still get bytes. With 100
    // bytes left and 4096 samples, 50 heights repeat across the field.
    const size_t heightBytes = std::min(rest / 2, samples);
    for (size_t i = 0; i < samples; i++) t.heights[i] = heightBytes ? data[in.at + i % heightBytes] : uint8_t(i * 37);
    in.at += heightBytes;
    t.lodMap.assign(samples, 0);
    t.scatterMap.assign(samples, 0);
    buildTerrainLodMap(t.heights.data(), t.lodMap.data(), t.width, t.height);
    buildTerrainScatterMap(t.lodMap.data(), t.scatterMap.data(), t.width, t.height, minHalfSize, shift, objects);
    for (uint8_t k : t.scatterMap)
        if (k > 0 && (objects <= 0 || k > std::min(objects, 255))) std::abort();

    SceneObject ground;
    if (in.next() & 1) {  // the arrays as the loader leaves them
        ground.positions.resize(7500);
        ground.texCoords.resize(7500);
        ground.normals.resize(7500);
        ground.triangles.resize(5000);
    }
    // The second frame reuses the terrain and mesh, so it must cope with whatever the first one
    // left in them.
    for (int frame = 0; frame < 2; frame++) {
        const Vector3 eye{in.value(40), in.value(40), in.value(10)};
        ViewMatrices view;
        for (int k = in.next() % 6; k > 0; k--) {
            const uint8_t which = in.next() % 32;
            (which < 16 ? view.modelview[which] : view.projection[which - 16]) = double(in.value(2));
        }
        // A byte shifted by four gives 0 to 4080 in steps of 16, so an empty viewport is possible
        // but a negative one is not.
        view.viewport[2] = int32_t(int16_t(in.next() << 4));
        view.viewport[3] = int32_t(int16_t(in.next() << 4));
        buildTerrainMesh(t, ground, eye, view);
        checkMesh(t, ground, std::max(0, std::min(objects, 255)));
    }
    return 0;
}
