// Vertex and face normals of a mesh given as arrays: the loaded meshes and the FLEX control mesh,
// which is renormalised every frame from its moving points.
#include "geometry/geometry.h"

namespace {
const Vector3 kDegenerate{0.57735f, 0.57735f, 0.57735f};

void unitOrDegenerate(Vector3& n) {
    if (n.x == 0 && n.y == 0 && n.z == 0) n = kDegenerate;
    else vec3Normalize(n);
}
}  // namespace

// Face normals are added unnormalised, so larger faces weigh more. The weld gives every vertex
// the sum over all vertices at its position, added in index order: for the first vertex of a
// position the later ones are added to it one by one; each later vertex starts from the partial
// sum its predecessor handed on and adds the same remaining terms, so all of them end with the
// same sum. Grouping by position gives that result without comparing every pair of vertices.
void meshNormals(const std::vector<Vector3>& pos, const std::vector<Triangle>& triangles,
                 std::vector<Vector3>& nrm, std::vector<Vector3>& faceNormals) {
    const int32_t n = int32_t(pos.size());
    nrm.assign(size_t(n), Vector3{});
    faceNormals.resize(triangles.size());
    for (size_t f = 0; f < triangles.size(); f++) {
        const Triangle& t = triangles[f];
        if (t.a < 0 || t.b < 0 || t.c < 0 || t.a >= n || t.b >= n || t.c >= n) continue;
        Vector3 fn = vec3Cross(vec3Sub(pos[t.b], pos[t.a]), vec3Sub(pos[t.c], pos[t.a]));
        if (fn.x == 0 && fn.y == 0 && fn.z == 0) fn = kDegenerate;
        nrm[t.a] = vec3Add(nrm[t.a], fn);
        nrm[t.b] = vec3Add(nrm[t.b], fn);
        nrm[t.c] = vec3Add(nrm[t.c], fn);
        vec3Normalize(fn);
        faceNormals[f] = fn;
    }
    if (n == 0) return;
    const std::vector<uint32_t> cls = positionClasses(pos);
    std::vector<Vector3> sum(static_cast<size_t>(n));
    std::vector<uint8_t> started(size_t(n), 0);
    for (int32_t v = 0; v < n; v++) {
        uint32_t k = cls[v];
        sum[k] = started[k] ? vec3Add(sum[k], nrm[v]) : nrm[v];
        started[k] = 1;
    }
    for (int32_t v = 0; v < n; v++) {
        nrm[v] = sum[cls[v]];
        unitOrDegenerate(nrm[v]);
    }
}
