// The smooth FLEX surface: every control edge becomes a curve one radius outside the control
// points, and every control face is filled with triangles between its three edge curves.
#include "geometry/flex.h"
#include "geometry/geometry.h"
#include "geometry/keylist.h"

namespace {

constexpr int32_t CURVE_MIDDLE_TIME = 500000;
constexpr int32_t CURVE_END_TIME = 1000000;

// One edge curve of a face as seen from one of the face's corners: sample H away from it.
struct CurveFromCorner {
    int32_t base = 0;
    bool fromEnd = false;  // the corner is the curve's last sample
};

int32_t sampleAt(const CurveFromCorner& c, int32_t h, int32_t q) {
    return c.fromEnd ? c.base + q - 1 - h : c.base + h;
}

void flexEdgeCurves(SceneObject& object) {
    FlexState& f = object.flex[0];
    const int32_t q = f.pointsPerEdge;
    const Vector3* p = f.positions.data();
    const Vector3* n = f.controlNormals.data();
    const float r = f.radius;
    KeyList curve;
    keyListInit(curve, 3);
    for (int32_t e = 0; e < f.controlEdgeCount; e++) {
        auto [i, j] = flexEdgeEnds(object, f.controlEdges[size_t(e)], p);
        const Vector3 a{p[i].x + n[i].x * r, p[i].y + n[i].y * r, p[i].z + n[i].z * r};
        const Vector3 c{p[j].x + n[j].x * r, p[j].y + n[j].y * r, p[j].z + n[j].z * r};
        const Vector3 m{(p[i].x + p[j].x) * 0.35f + (a.x + c.x) * 0.15f, (p[i].y + p[j].y) * 0.35f + (a.y + c.y) * 0.15f,
                        (p[i].z + p[j].z) * 0.35f + (a.z + c.z) * 0.15f};
        curve.count = 0;
        keyListAppend(curve, 0, 0.0f, a.x, a.y, a.z);
        keyListAppend(curve, CURVE_MIDDLE_TIME, 0.5f, m.x, m.y, m.z);
        keyListAppend(curve, CURVE_END_TIME, 0.0f, c.x, c.y, c.z);
        keyListTangents(curve);
        // The end tangents mirror the chord to the middle at the normal, so the curve leaves
        // each end along the surface instead of cutting inward.
        const Vector3 ra = vec3Reflect(n[i], vec3Sub(a, m));
        const Vector3 rc = vec3Reflect(n[j], vec3Sub(c, m));
        const float t = f.curveTension;
        PathKey& k0 = curve.keys[0];
        PathKey& k2 = curve.keys[2];
        k0.tangent[0] = t * (m.x - (a.x + ra.x));
        k0.tangent[1] = t * (m.y - (a.y + ra.y));
        k0.tangent[2] = t * (m.z - (a.z + ra.z));
        k2.tangent[0] = t * (c.x + rc.x - m.x);
        k2.tangent[1] = t * (c.y + rc.y - m.y);
        k2.tangent[2] = t * (c.z + rc.z - m.z);
        for (int32_t k = 0; k < q; k++) {
            Vector3& out = object.positions[size_t(e * q + k)];
            keyListSpline(curve, int32_t(int64_t(k) * CURVE_END_TIME / (q - 1)), out.x, out.y, out.z);
        }
    }
}

struct FaceWriter {
    SceneObject& object;
    int32_t next = 0;
    void put(int32_t a, int32_t b, int32_t c, const Vector3& normal) {
        if (next >= object.faceCount) return;
        object.triangles[size_t(next)] = Triangle{a, b, c};
        object.faceNormals[size_t(next)] = normal;
        next++;
    }
};

Vector3 negated(const Vector3& v) { return Vector3{-v.x, -v.y, -v.z}; }

// A corner's ladder: rungs from the two middle samples toward the corner, two triangles per rung
// and one at the corner, each turned to face along the control face's normal.
void cornerLadder(FaceWriter& out, const std::vector<Vector3>& pos, const CurveFromCorner& ea,
                  const CurveFromCorner& eb, int32_t thirdMiddle, const Vector3& faceNormal, int32_t q) {
    const int32_t half = q / 2;
    int32_t a = sampleAt(ea, half, q), b = sampleAt(eb, half, q);
    for (int32_t h = half - 1; h >= 0; h--) {
        const Vector3& c = pos[size_t(thirdMiddle)];
        const Vector3 w = vec3Cross(vec3Sub(pos[size_t(b)], c), vec3Sub(pos[size_t(a)], c));
        const bool z = vec3Dot(w, faceNormal) >= 0;
        const int32_t a2 = sampleAt(ea, h, q), b2 = sampleAt(eb, h, q);
        if (h > 0) {
            if (z) {
                out.put(a, b, a2, w);
                out.put(b2, a2, b, w);
            } else {
                out.put(b, a, b2, negated(w));
                out.put(a2, b2, a, negated(w));
            }
            a = a2;
            b = b2;
        } else if (z) {
            out.put(a, b, b2, w);
        } else {
            out.put(b, a, b2, negated(w));
        }
    }
}

void flexFaceTriangles(SceneObject& object) {
    FlexState& f = object.flex[0];
    const int32_t q = f.pointsPerEdge;
    // The edge bases of every face, in edge order (set-up made sure each face has three).
    std::vector<int32_t> bases(size_t(f.controlFaceCount) * 3, 0);
    std::vector<uint8_t> filled(size_t(f.controlFaceCount), 0);
    for (int32_t e = 0; e < f.controlEdgeCount; e++) {
        const EdgeEntry& edge = f.controlEdges[size_t(e)];
        for (uint16_t face : {edge.faceA, edge.faceB}) {
            if (face >= f.controlFaceCount || filled[face] >= 3) continue;
            bases[size_t(face) * 3 + filled[face]++] = e * q;
        }
    }
    const Vector3* sp = object.positions.data();
    FaceWriter out{object};
    for (int32_t face = 0; face < f.controlFaceCount; face++) {
        const int32_t* eb = &bases[size_t(face) * 3];
        const int32_t start0 = eb[0], end0 = eb[0] + q - 1;
        auto touches = [&](int32_t h, int32_t v) { return vertexSame(sp, eb[h] + 0, v) || vertexSame(sp, eb[h] + q - 1, v); };
        int32_t hq = touches(1, start0) ? 1 : touches(2, start0) ? 2 : 1;
        int32_t hr = touches(1, end0) ? 1 : touches(2, end0) ? 2 : 2;
        if (hr == hq) hr = 3 - hq;  // a degenerate face: any consistent pairing keeps indices valid
        const CurveFromCorner c0a{eb[0], false}, c1a{eb[0], true};
        const CurveFromCorner c0b{eb[hq], !vertexSame(sp, eb[hq], start0)};
        const CurveFromCorner c1b{eb[hr], !vertexSame(sp, eb[hr], end0)};
        const CurveFromCorner c2a{eb[hq], !c0b.fromEnd}, c2b{eb[hr], !c1b.fromEnd};

        const int32_t m0 = eb[0] + q / 2, mq = eb[hq] + q / 2, mr = eb[hr] + q / 2;
        const Vector3& fn = f.controlFaceNormals[size_t(face)];
        const Vector3 w = vec3Cross(vec3Sub(sp[mq], sp[m0]), vec3Sub(sp[mr], sp[m0]));
        if (vec3Dot(w, fn) >= 0) out.put(m0, mq, mr, w);
        else out.put(m0, mr, mq, negated(w));
        cornerLadder(out, object.positions, c0a, c0b, mr, fn, q);
        cornerLadder(out, object.positions, c1a, c1b, mq, fn, q);
        cornerLadder(out, object.positions, c2a, c2b, m0, fn, q);
    }
}

// Vertex normals are the sums of the unnormalised face normals around them, made unit length.
void flexSurfaceNormals(SceneObject& object) {
    for (Vector3& n : object.normals) n = Vector3{};
    for (int32_t i = 0; i < object.faceCount; i++) {
        const Triangle& t = object.triangles[size_t(i)];
        Vector3& fn = object.faceNormals[size_t(i)];
        for (int32_t v : {t.a, t.b, t.c}) object.normals[size_t(v)] = vec3Add(object.normals[size_t(v)], fn);
        vec3Normalize(fn);
    }
    for (Vector3& n : object.normals) vec3Normalize(n);
}

}  // namespace

void rebuildFlexSurface(SceneObject& object) {
    FlexState& f = object.flex[0];
    if (f.controlEdgeCount <= 0 || f.pointsPerEdge < FLEX_MIN_POINTS_PER_EDGE) return;
    meshNormals(f.positions, f.controlFaces, f.controlNormals, f.controlFaceNormals);
    flexEdgeCurves(object);
    flexFaceTriangles(object);
    flexSurfaceNormals(object);
}
