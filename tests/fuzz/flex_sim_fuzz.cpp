// FLEX set-up and simulation on control meshes and values from the fuzz bytes: closed shapes
// with moved, merged and re-wired vertices or raw meshes, FLEX values from plain to non-finite,
// then a few frames of steps against a box, a second body and a "none" object.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/flex.h"
#include "geometry/geometry.h"
#include "pack/report.h"

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    float coordinate() { return float(int8_t(next())) / 32.0f; }
};

SceneObject meshObject(const char* name, std::vector<Vector3> positions, std::vector<Triangle> triangles) {
    SceneObject o;
    o.name = name;
    o.positions = std::move(positions);
    o.triangles = std::move(triangles);
    o.vertexCount = int32_t(o.positions.size());
    o.faceCount = int32_t(o.triangles.size());
    o.texCoords.resize(o.positions.size());
    for (size_t i = 0; i < o.texCoords.size(); i++) o.texCoords[i] = {float(i % 3) / 3, float(i % 5) / 5};
    o.faceFlags.resize(o.triangles.size());
    meshNormals(o.positions, o.triangles, o.normals, o.faceNormals);
    computeBounds(o);
    return o;
}

SceneObject boxObject() {
    std::vector<Vector3> p;
    for (int i = 0; i < 8; i++) p.push_back({i & 1 ? 2.0f : -2.0f, i & 2 ? 2.0f : -2.0f, i & 4 ? 0.0f : -1.0f});
    SceneObject o = meshObject("BOX", p, {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                          {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}});
    buildEdgeList(o);
    return o;
}

// The control mesh: a closed shape (tetrahedron, icosphere, split-seam cube) whose vertices the
// bytes move or merge and whose corners they re-wire, or a raw mesh from the bytes.
void controlMesh(Bytes& in, std::vector<Vector3>& p, std::vector<Triangle>& t) {
    const uint8_t shape = in.next() % 5;
    if (shape == 0) {
        p = {{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
        t = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    } else if (shape <= 2) {
        meshIcosphere(shape - 1, 1.0f, p, t);
    } else if (shape == 3) {
        // A cube whose faces have their own corners (as a mapped 3DS file gives them).
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : quads) {
            const int32_t base = int32_t(p.size());
            for (int c : q) p.push_back({c & 1 ? 1.0f : -1.0f, c & 2 ? 1.0f : -1.0f, c & 4 ? 1.0f : -1.0f});
            t.push_back({base, base + 1, base + 2});
            t.push_back({base, base + 2, base + 3});
        }
    } else {
        const int32_t n = 3 + in.next() % 14, faces = 1 + in.next() % 24;
        for (int32_t i = 0; i < n; i++) p.push_back({in.coordinate(), in.coordinate(), in.coordinate()});
        for (int32_t f = 0; f < faces; f++) t.push_back({in.next() % n, in.next() % n, in.next() % n});
        return;
    }
    const int32_t n = int32_t(p.size());
    for (int32_t edits = in.next() % 8; edits > 0; edits--) {
        const uint8_t what = in.next() % 3, i = uint8_t(in.next() % n);
        if (what == 0) p[i] = vec3Add(p[i], {in.coordinate(), in.coordinate(), in.coordinate()});
        else if (what == 1) p[i] = p[size_t(in.next() % n)];
        else {
            Triangle& f = t[size_t(in.next() % t.size())];
            (in.next() % 3 == 0 ? f.a : in.next() % 2 ? f.b : f.c) = i;
        }
    }
}

float flexValue(Bytes& in, float typical) {
    const uint8_t sel = in.next();
    switch (sel) {
    case 250: return std::numeric_limits<float>::quiet_NaN();
    case 251: return std::numeric_limits<float>::infinity();
    case 252: return -std::numeric_limits<float>::infinity();
    case 253: return 3e38f;
    case 254: return -1e20f;
    case 255: return 1e-30f;
    default: return typical * float(int32_t(sel) - 64) / 32.0f;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = (reportState().toStandardError = false, true);
    (void)once;
    reportReset();
    flexReset();
    Bytes in{data, size};
    std::vector<Vector3> p;
    std::vector<Triangle> t;
    controlMesh(in, p, t);
    const float typical[FLEX_VALUE_COUNT] = {2000, 4, 0.6f, 1, 1, 0.5f, 0.5f, -0.5f, 0.06f, 1, 8};
    float values[FLEX_VALUE_COUNT];
    for (int k = 0; k < FLEX_VALUE_COUNT; k++) values[k] = flexValue(in, typical[k]);
    const uint8_t flags = in.next();
    const Vector3 lift{in.coordinate(), in.coordinate(), 1 + in.coordinate()};
    for (Vector3& v : p) v = vec3Add(v, lift);

    Scene3D scene;
    scene.objects.push_back(boxObject());
    scene.objects.push_back(meshObject("JELLY", p, t));
    if (flags & 1) scene.objects.back().castsShadow = 1;
    if (flags & 2) {  // a second body beside the first
        for (Vector3& v : p) v = vec3Add(v, {0.5f, 0, 0.5f});
        scene.objects.push_back(meshObject("JELLY2", p, t));
    }
    if (flags & 4) {  // an object the bodies neither hit nor are hit by
        scene.objects.push_back(boxObject());
        scene.objects.back().flexNone = 1;
    }
    if (flags & 8) scene.objects[0].flexBoxMode = 0;  // the table tested by its vertices
    scene.objectCount = int32_t(scene.objects.size());
    for (size_t i = 1; i < scene.objects.size(); i++) {
        SceneObject& o = scene.objects[i];
        if (o.flexNone) continue;
        buildEdgeList(o);
        o.flexible = 1;
        setupFlex(o, values);
        std::string message;
        (void)flexParametersStable(values, 30, message, flexShortestEdge(o), o.flex[0].controlVertexCount);
    }
    if (flags & 16) scene.objects[1].visible = 0;
    const int32_t frames = 1 + (flags >> 5) % 2;
    for (int32_t frame = 0; frame < frames; frame++) {
        flexStepScene(scene, int32_t(in.next() % 7) - 1);
        for (SceneObject& o : scene.objects)
            if (o.flexible) rebuildFlexSurface(o);
    }
    return 0;
}
