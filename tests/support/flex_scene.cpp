// Soft-body fixtures: a FLEX icosphere above a box.
#include "support/flex_scene.h"

#include <cstdio>

#include "geometry/geometry.h"

// Builds the meshes and the small scene that soft-body code is tried on. The sphere and the box
// both pass through flexMeshObject, which derives normals, bounds and edges from finished points,
// so points must be in place before it is called. flexDropScene joins the two and makes the sphere
// flexible, while flexIcosphereMesh writes the same sphere as text instead.
const float FLEX_TEST_VALUES[FLEX_VALUE_COUNT] = {2000, 4, 0.6f, 1, 1, 0, 0, -0.5f, 0.06f, 1, 3};

SceneObject flexMeshObject(const char* name, std::vector<Vector3> positions, std::vector<Triangle> triangles) {
    SceneObject o;
    o.name = name;
    o.positions = std::move(positions);
    o.triangles = std::move(triangles);
    // The counts come from the object's own vectors, as the parameters have been moved from by
    // now.
    o.vertexCount = int32_t(o.positions.size());
    o.faceCount = int32_t(o.triangles.size());
    o.texCoords.resize(o.positions.size());
    o.faceFlags.resize(o.triangles.size());
    meshNormals(o.positions, o.triangles, o.normals, o.faceNormals);
    computeBounds(o);
    buildEdgeList(o);
    return o;
}

SceneObject flexSphereObject(int32_t subdivisions, const Vector3& centre) {
    std::vector<Vector3> p;
    std::vector<Triangle> t;
    meshIcosphere(subdivisions, 1.0f, p, t);
    for (Vector3& v : p) v = vec3Add(v, centre);
    SceneObject o = flexMeshObject("JELLY", std::move(p), std::move(t));
    // Gives neighbouring indices different coordinates, all below 1: vertex 9 gets 2/7 and 4/5.
    // The pattern repeats after 35 vertices.
    for (size_t i = 0; i < o.texCoords.size(); i++) o.texCoords[i] = {float(i % 7) / 7, float(i % 5) / 5};
    return o;
}

SceneObject flexBoxObject(const Vector3& lo, const Vector3& hi) {
    std::vector<Vector3> p;
    // Bits 0, 1 and 2 of the index choose hi over lo for x, y and z, so corner 5 is (hi.x, lo.y,
    // hi.z). The faces below rely on this numbering and wind counter-clockwise seen from outside.
    for (int i = 0; i < 8; i++) p.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    SceneObject o = flexMeshObject("BOX", p, {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}});
    o.flexBoxMode = 1;
    return o;
}

Scene3D flexDropScene(int32_t subdivisions, const float values[FLEX_VALUE_COUNT], float height) {
    Scene3D scene;
    scene.objects.push_back(flexBoxObject({-2, -2, -1}, {2, 2, 0}));
    scene.objects.push_back(flexSphereObject(subdivisions, {0, 0, height}));
    scene.objects[1].flexible = 1;
    // Runs once both objects are in the vector, since a later push_back could move them.
    setupFlex(scene.objects[1], values);
    scene.objectCount = 2;
    return scene;
}

// Needs a body that already has its flex state. Without control points the result stays near 1e30.
float flexLowestSurface(const SceneObject& body) {
    const FlexState& f = body.flex[0];
    float lowest = 1e30f;
    for (const Vector3& p : f.positions) lowest = p.z < lowest ? p.z : lowest;
    return lowest - f.radius;
}

std::string flexIcosphereMesh(const char* name, int32_t subdivisions, const Vector3& centre) {
    std::vector<Vector3> p;
    std::vector<Triangle> t;
    meshIcosphere(subdivisions, 1.0f, p, t);
    std::string text = std::string("mesh ") + name + "\n";
    char line[96];
    for (const Vector3& v : p) {
        std::snprintf(line, sizeof line, "  vertex %.7g %.7g %.7g\n", double(v.x + centre.x), double(v.y + centre.y),
                      double(v.z + centre.z));
        text += line;
    }
    for (const Triangle& f : t) {
        std::snprintf(line, sizeof line, "  face %d %d %d\n", f.a, f.b, f.c);
        text += line;
    }
    return text;
}
