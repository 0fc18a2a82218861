// FLEX contacts: which control points of a stepped object touch another object's box, another
// body's control points, a rigid mesh's inset vertices or the object's own other points; and the
// velocity change a contact gives.
#include <algorithm>  // sort, min, max
#include <cmath>      // sqrt, floor, isfinite

#include "geometry/flex.h"
#include "geometry/flex_internal.h"
#include "geometry/geometry.h"  // BOUNDS_START

namespace {

bool flexContactsFull() { return flexSim().contactCount >= FLEX_MAX_CONTACTS; }

void flexAddContact(int32_t vertex, int32_t other, int32_t object, const Vector3& normal) {
    FlexSimState& s = flexSim();
    if (s.contactCount >= FLEX_MAX_CONTACTS) return;
    s.contacts[s.contactCount++] = FlexContact{vertex, other, object, normal};
}

// One pair test, shared by the plain and the grid search so both compute the same numbers.
bool flexPairTouches(const Vector3& p, const Vector3& q, float limit, Vector3& normal) {
    const Vector3 d = flexSub(p, q);
    const float d2 = flexDot(d, d);
    if (!(d2 > 0 && d2 < limit)) return false;
    const float len = std::sqrt(d2);
    normal = Vector3{d.x / len, d.y / len, d.z / len};
    return true;
}

bool insideWidened(const Vector3& p, const BoxCorners& b, float r) {
    const Vector3 &lo = b.corner[0], &hi = b.corner[7];
    return lo.x < p.x + r && hi.x > p.x - r && lo.y < p.y + r && hi.y > p.y - r && lo.z < p.z + r && hi.z > p.z - r;
}

float boxAxisNormal(float lo, float hi, float p, float r) {
    if (lo > p - r) return -1.0f;
    if (hi >= p + r) return flexRandom() * 0.05f - 0.025f;
    return 1.0f;
}

void flexBoxContacts(const Scene3D& scene, int32_t a, int32_t s) {
    const FlexState& f = scene.objects[size_t(a)].flex[0];
    const BoxCorners& box = scene.objects[size_t(s)].bounds;
    const Vector3 &lo = box.corner[0], &hi = box.corner[7];
    const float r = f.radius;
    for (int32_t i = 0; i < f.controlVertexCount && !flexContactsFull(); i++) {
        const Vector3& p = f.positions[size_t(i)];
        if (!insideWidened(p, box, r)) continue;
        Vector3 n;
        n.x = boxAxisNormal(lo.x, hi.x, p.x, r);
        n.y = boxAxisNormal(lo.y, hi.y, p.y, r);
        n.z = boxAxisNormal(lo.z, hi.z, p.z, r);
        flexAddContact(i, -1, s, n);
    }
}

// The points another object offers and how near they may come.
struct PointSet {
    const Vector3* q = nullptr;
    int32_t count = 0;
    float limit = 0;
    bool self = false;
    bool gate = false;  // only control points inside the other's widened box are tested
};

PointSet flexPointSet(const Scene3D& scene, int32_t a, int32_t s) {
    const SceneObject& oa = scene.objects[size_t(a)];
    const SceneObject& os = scene.objects[size_t(s)];
    const float r = oa.flex[0].radius;
    PointSet set;
    set.self = s == a;
    if (os.flexible) {
        set.q = os.flex[0].positions.data();
        set.count = std::min<int32_t>(os.flex[0].controlVertexCount, int32_t(os.flex[0].positions.size()));
        set.limit = (r + os.flex[0].radius) * (r + os.flex[0].radius);
    } else {
        const float inset = r * 1.666f;
        std::vector<Vector3>& q = flexSim().otherPoints;
        const int32_t n = std::min({os.vertexCount, int32_t(os.positions.size()), int32_t(os.normals.size())});
        q.resize(size_t(std::max(n, 0)));
        for (int32_t j = 0; j < n; j++) {
            const Vector3 &p = os.positions[size_t(j)], &nj = os.normals[size_t(j)];
            q[size_t(j)] = Vector3{p.x - nj.x * inset, p.y - nj.y * inset, p.z - nj.z * inset};
        }
        set.q = q.data();
        set.count = n;
        set.limit = (r + inset) * (r + inset);
    }
    set.gate = !set.self && set.count > 31;
    return set;
}

// Whether no point of the set can come within the contact distance of p: p lies farther than
// the distance (with a margin) outside the box of the set's points on some axis. Float
// subtraction and squaring keep their order, so a point skipped here fails the pair test too.
struct SetBox {
    Vector3 lo, hi;
    float margin = 0;
    bool usable = false;
};

SetBox flexSetBox(const PointSet& set) {
    SetBox b;
    if (set.self || set.count == 0 || !(set.limit > 0)) return b;
    b.lo = b.hi = set.q[0];
    for (int32_t j = 1; j < set.count; j++) {
        const Vector3& q = set.q[j];
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) return b;
        b.lo = Vector3{std::min(b.lo.x, q.x), std::min(b.lo.y, q.y), std::min(b.lo.z, q.z)};
        b.hi = Vector3{std::max(b.hi.x, q.x), std::max(b.hi.y, q.y), std::max(b.hi.z, q.z)};
    }
    const Vector3& q0 = set.q[0];
    b.usable = std::isfinite(q0.x) && std::isfinite(q0.y) && std::isfinite(q0.z);
    b.margin = std::sqrt(set.limit) * 1.01f;
    return b;
}

bool flexFarFromSet(const Vector3& p, const SetBox& b) {
    const float m = b.margin;
    return b.usable && (p.x - b.hi.x > m || b.lo.x - p.x > m || p.y - b.hi.y > m || b.lo.y - p.y > m ||
                        p.z - b.hi.z > m || b.lo.z - p.z > m);
}

// How many points of the set lie within the contact distance of p, computed as the pair test
// computes it, over coordinate columns in one pass the compiler vectorises.
int32_t flexTouchCount(const Vector3& p, const float* qx, const float* qy, const float* qz, int32_t count,
                       float limit) {
    int32_t hits = 0;
    for (int32_t j = 0; j < count; j++) {
        const float dx = p.x - qx[j], dy = p.y - qy[j], dz = p.z - qz[j];
        const float d2 = dx * dx + dy * dy + dz * dz;
        hits += int32_t(d2 > 0) & int32_t(d2 < limit);
    }
    return hits;
}

void flexVertexContactsPlain(const Scene3D& scene, int32_t a, int32_t s, const PointSet& set) {
    const FlexState& f = scene.objects[size_t(a)].flex[0];
    const BoxCorners& box = scene.objects[size_t(s)].bounds;
    const SetBox near = flexSetBox(set);
    // Another object's points in columns, so most control points are cleared in one pass.
    FlexSimState& st = flexSim();
    if (!set.self) {
        st.columns.resize(size_t(set.count) * 3);
        for (int32_t j = 0; j < set.count; j++) {
            st.columns[size_t(j)] = set.q[j].x;
            st.columns[size_t(set.count + j)] = set.q[j].y;
            st.columns[size_t(2 * set.count + j)] = set.q[j].z;
        }
    }
    // A body's own points are tested pair by pair, without columns (which may then be empty).
    const float* qx = set.self ? nullptr : st.columns.data();
    const float* qy = set.self ? nullptr : qx + set.count;
    const float* qz = set.self ? nullptr : qy + set.count;
    const int32_t last = set.self ? f.controlVertexCount - 2 : f.controlVertexCount - 1;
    for (int32_t i = 0; i <= last && !flexContactsFull(); i++) {
        const Vector3& p = f.positions[size_t(i)];
        if (set.gate && !insideWidened(p, box, f.radius)) continue;
        if (flexFarFromSet(p, near)) continue;
        if (!set.self && flexTouchCount(p, qx, qy, qz, set.count, set.limit) == 0) continue;
        for (int32_t j = set.self ? i + 1 : 0; j < set.count; j++) {
            Vector3 n;
            if (!flexPairTouches(p, set.q[j], set.limit, n)) continue;
            flexAddContact(i, j, s, n);
            if (flexContactsFull()) break;
        }
    }
}

// The contacts found for control point i, put in the order of the other object's points, as the
// pairwise search finds them.
void flexAddInOrder(int32_t i, int32_t s, std::vector<std::pair<int32_t, Vector3>>& hits) {
    std::sort(hits.begin(), hits.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& h : hits) flexAddContact(i, h.first, s, h.second);
}

// The same contacts through a grid of cells at least as wide as the contact distance: only the
// 27 cells around a control point can hold points near it. The points found for one control
// point are put in index order before they are added, so the list (and where the cap cuts it)
// is exactly the plain search's. A point with a non-finite coordinate fails every pair test, so
// it is left out of the grid. Returns false when the points are spread too far to be gridded;
// the caller then searches plainly.
bool flexVertexContactsGrid(const Scene3D& scene, int32_t a, int32_t s, const PointSet& set) {
    FlexSimState& st = flexSim();
    const FlexState& f = scene.objects[size_t(a)].flex[0];
    const BoxCorners& box = scene.objects[size_t(s)].bounds;
    if (!(set.limit > 0)) return true;  // no distance is below it: no contact at all
    Vector3 lo{BOUNDS_START, BOUNDS_START, BOUNDS_START}, hi{-BOUNDS_START, -BOUNDS_START, -BOUNDS_START};
    auto finitePoint = [](const Vector3& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); };
    int32_t finiteCount = 0;
    for (int32_t j = 0; j < set.count; j++) {
        const Vector3& q = set.q[j];
        if (!finitePoint(q)) continue;
        finiteCount++;
        lo = Vector3{std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = Vector3{std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    if (finiteCount == 0) return true;  // nothing can be touched
    // A margin over the contact distance keeps rounding in the cell numbers from hiding a pair.
    float cell = std::sqrt(set.limit) * 1.01f;
    // A body is a surface: most cells stay empty, so many small cells cost less than crowded ones.
    const float maxCells = float(16 * set.count + 64);
    int32_t dims[3];
    for (int tries = 0;; tries++) {
        float ext[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
        float total = 1;
        for (int k = 0; k < 3; k++) total *= std::floor(ext[k] / cell) + 1;
        if (total <= maxCells) {
            for (int k = 0; k < 3; k++) dims[k] = int32_t(std::floor(ext[k] / cell)) + 1;
            break;
        }
        if (tries > 128) return false;
        cell *= 1.2f;
    }
    const int32_t cells = dims[0] * dims[1] * dims[2];
    auto cellCoord = [&](float v, float origin, int32_t dim) {
        return std::min(int32_t(std::floor((v - origin) / cell)), dim - 1);
    };
    st.cellStart.assign(size_t(cells) + 1, 0);
    st.cellPoints.resize(size_t(set.count));
    std::vector<int32_t>& cellOf = st.cellOf;
    cellOf.resize(size_t(set.count));
    for (int32_t j = 0; j < set.count; j++) {
        const Vector3& q = set.q[j];
        if (!finitePoint(q)) {
            cellOf[size_t(j)] = -1;
            continue;
        }
        const int32_t c = (cellCoord(q.z, lo.z, dims[2]) * dims[1] + cellCoord(q.y, lo.y, dims[1])) * dims[0] +
                          cellCoord(q.x, lo.x, dims[0]);
        cellOf[size_t(j)] = c;
        st.cellStart[size_t(c) + 1]++;
    }
    for (int32_t c = 0; c < cells; c++) st.cellStart[size_t(c) + 1] += st.cellStart[size_t(c)];
    {
        std::vector<int32_t> fill(st.cellStart.begin(), st.cellStart.end() - 1);
        for (int32_t j = 0; j < set.count; j++)
            if (cellOf[size_t(j)] >= 0) st.cellPoints[size_t(fill[size_t(cellOf[size_t(j)])]++)] = j;
    }

    std::vector<std::pair<int32_t, Vector3>>& hits = st.hits;
    const int32_t last = set.self ? f.controlVertexCount - 2 : f.controlVertexCount - 1;
    for (int32_t i = 0; i <= last && !flexContactsFull(); i++) {
        const Vector3& p = f.positions[size_t(i)];
        if (set.gate && !insideWidened(p, box, f.radius)) continue;
        const float g[3] = {(p.x - lo.x) / cell, (p.y - lo.y) / cell, (p.z - lo.z) / cell};
        int32_t from[3], to[3];
        bool outside = false;
        for (int k = 0; k < 3; k++) {
            if (!(g[k] > -2.0f && g[k] < float(dims[k]) + 1.0f)) outside = true;  // also NaN
            if (outside) break;
            const int32_t c = int32_t(std::floor(g[k]));
            from[k] = std::max(c - 1, 0);
            to[k] = std::min(c + 1, dims[k] - 1);
            if (from[k] > to[k]) outside = true;
        }
        if (outside) continue;
        hits.clear();
        for (int32_t z = from[2]; z <= to[2]; z++)
            for (int32_t y = from[1]; y <= to[1]; y++)
                for (int32_t x = from[0]; x <= to[0]; x++) {
                    const int32_t c = (z * dims[1] + y) * dims[0] + x;
                    for (int32_t k = st.cellStart[size_t(c)]; k < st.cellStart[size_t(c) + 1]; k++) {
                        const int32_t j = st.cellPoints[size_t(k)];
                        if (set.self && j <= i) continue;
                        Vector3 n;
                        if (flexPairTouches(p, set.q[j], set.limit, n)) hits.push_back({j, n});
                    }
                }
        flexAddInOrder(i, s, hits);
    }
    return true;
}

// The same contacts for points spread too far for a grid (a body blowing up): the points in
// order along x, and for each control point only those within twice the contact distance on x.
// A pair that touches differs by less than the distance on every axis, and float subtraction
// keeps its order, so the window holds every point that can touch.
void flexVertexContactsSorted(const Scene3D& scene, int32_t a, int32_t s, const PointSet& set) {
    FlexSimState& st = flexSim();
    const FlexState& f = scene.objects[size_t(a)].flex[0];
    const BoxCorners& box = scene.objects[size_t(s)].bounds;
    if (!(set.limit > 0)) return;
    std::vector<std::pair<float, int32_t>>& order = st.alongX;
    order.clear();
    for (int32_t j = 0; j < set.count; j++) {
        const Vector3& q = set.q[j];
        if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) order.push_back({q.x, j});
    }
    std::sort(order.begin(), order.end());
    const float reach = 2.0f * (std::sqrt(set.limit) * 1.01f);
    std::vector<std::pair<int32_t, Vector3>>& hits = st.hits;
    const int32_t last = set.self ? f.controlVertexCount - 2 : f.controlVertexCount - 1;
    for (int32_t i = 0; i <= last && !flexContactsFull(); i++) {
        const Vector3& p = f.positions[size_t(i)];
        if (set.gate && !insideWidened(p, box, f.radius)) continue;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;  // touches nothing
        auto from = std::lower_bound(order.begin(), order.end(), std::pair<float, int32_t>{p.x - reach, INT32_MIN});
        hits.clear();
        for (auto it = from; it != order.end() && it->first <= p.x + reach; ++it) {
            const int32_t j = it->second;
            if (set.self && j <= i) continue;
            Vector3 n;
            if (flexPairTouches(p, set.q[j], set.limit, n)) hits.push_back({j, n});
        }
        flexAddInOrder(i, s, hits);
    }
}

bool intervalOverlaps(float aLo, float aHi, float bLo, float bHi) {
    return (bHi > aLo && bHi < aHi) || (bLo > aLo && bLo < aHi) || (bLo < aLo && bHi > aHi);
}

}  // namespace

bool flexBoxesOverlap(const Scene3D& scene, int32_t a, int32_t b) {
    const SceneObject& oa = scene.objects[size_t(a)];
    const SceneObject& ob = scene.objects[size_t(b)];
    if (oa.flexNone || ob.flexNone || oa.dummy || ob.dummy) return false;
    if (a == b) return true;
    const Vector3 &alo = oa.bounds.corner[0], &ahi = oa.bounds.corner[7];
    const Vector3 &blo = ob.bounds.corner[0], &bhi = ob.bounds.corner[7];
    return intervalOverlaps(alo.x, ahi.x, blo.x, bhi.x) && intervalOverlaps(alo.y, ahi.y, blo.y, bhi.y) &&
           intervalOverlaps(alo.z, ahi.z, blo.z, bhi.z);
}

void collectFlexContacts(Scene3D& scene, int32_t a) {
    FlexSimState& st = flexSim();
    st.contactCount = 0;
    const int32_t objects = std::min(scene.objectCount, int32_t(scene.objects.size()));
    for (int32_t s = 0; s < objects && !flexContactsFull(); s++) {
        if (!flexBoxesOverlap(scene, a, s)) continue;
        const SceneObject& os = scene.objects[size_t(s)];
        if (!os.flexible && os.flexBoxMode == 1) {
            flexBoxContacts(scene, a, s);
            continue;
        }
        const PointSet set = flexPointSet(scene, a, s);
        // Small sets are cheaper to search pairwise than to grid.
        if (st.plainSearch || set.count <= 31)
            flexVertexContactsPlain(scene, a, s, set);
        else if (!flexVertexContactsGrid(scene, a, s, set))
            flexVertexContactsSorted(scene, a, s, set);
    }
}

namespace {

// A contact bends the velocity by the bounce k: moving in, it is reflected and pushed out; moving
// out already, it is pushed further. The second rule adds speed, which is why only some
// parameter ranges come to rest (see flexParametersStable).
void flexBend(Vector3& v, const Vector3& n, float k) {
    const float d = flexDot(n, v);
    const float s = d < 0 ? -(2 * k * (d - k)) : k * (k + d);
    v = Vector3{v.x + n.x * s, v.y + n.y * s, v.z + n.z * s};
}

}  // namespace

void applyFlexContacts(Scene3D& scene, int32_t a) {
    FlexSimState& st = flexSim();
    SceneObject& oa = scene.objects[size_t(a)];
    for (int32_t c = 0; c < st.contactCount; c++) {
        FlexContact& contact = st.contacts[c];
        flexBend(oa.flex[0].motion[size_t(contact.vertex)].velocity, contact.normal, oa.flex[0].bounce);
        if (contact.object == a) continue;
        SceneObject& other = scene.objects[size_t(contact.object)];
        if (!other.flexible || contact.otherVertex < 0 ||
            contact.otherVertex >= int32_t(other.flex[0].motion.size()))
            continue;
        contact.normal = Vector3{-contact.normal.x, -contact.normal.y, -contact.normal.z};
        flexBend(other.flex[0].motion[size_t(contact.otherVertex)].velocity, contact.normal, other.flex[0].bounce);
    }
}
