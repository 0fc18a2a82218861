// Edge lists: which faces share an edge, and which edges of a face are open.
#include "pack/report.h"

#include "geometry/geometry.h"

namespace {

// The pair rule for faces q and r: the slots of q whose corner is the same vertex as a corner of
// r, recorded in slot order, at most two (a slot matching two corners of r is recorded twice).
// q shares the edge (s0, s1) with r when exactly two different slots were recorded.
struct SharedSlots {
    bool shared = false;
    int s0 = 0, s1 = 0;
};

template <typename Same>
SharedSlots pairRule(const Triangle& q, const Triangle& r, Same same) {
    int recorded[2];
    int n = 0;
    for (int s = 0; s < 3; s++) {
        for (int u = 0; u < 3; u++) {
            if (!same(q[s], r[u])) continue;
            if (n == 2) break;
            recorded[n++] = s;
        }
    }
    SharedSlots out;
    if (n == 2 && recorded[0] != recorded[1]) out = {true, recorded[0], recorded[1]};
    return out;
}

// Bit of the corner pair {s0, s1} with s0 < s1: {0,1} -> 1, {0,2} -> 2, {1,2} -> 4.
int pairBit(int s0, int s1) { return s0 == 0 ? (s1 == 1 ? 1 : 2) : 4; }

// Open edges of a face in the order {0,1}, {0,2}, {1,2}; k is the edge's start corner.
void appendOpenEdges(std::vector<WideEdge>& out, uint32_t q, int sharedBits) {
    if (!(sharedBits & 1)) out.push_back({q, EDGE_OPEN_WIDE + 0});
    if (!(sharedBits & 2)) out.push_back({q, EDGE_OPEN_WIDE + 2});
    if (!(sharedBits & 4)) out.push_back({q, EDGE_OPEN_WIDE + 1});
}

bool indicesValid(const std::vector<Vector3>& positions, const std::vector<Triangle>& triangles) {
    const int32_t n = int32_t(positions.size());
    for (const Triangle& t : triangles)
        if (t.a < 0 || t.b < 0 || t.c < 0 || t.a >= n || t.b >= n || t.c >= n) return false;
    return true;
}

}  // namespace

// Only faces that hold one of q's positions can share an edge with q, so each face is compared
// with the faces listed under its corners' position classes, in face order. The pairwise build's
// duplicate test, "(r, q) is already listed", holds exactly when r < q and (r, q) shares an edge,
// so it is answered by testing the pair again instead of searching the list.
std::vector<WideEdge> edgeListEntries(const std::vector<Vector3>& positions,
                                      const std::vector<Triangle>& triangles) {
    std::vector<WideEdge> out;
    if (!indicesValid(positions, triangles)) return out;
    const std::vector<uint32_t> cls = positionClasses(positions);
    const uint32_t faces = uint32_t(triangles.size());
    auto same = [&](int32_t i, int32_t j) { return cls[i] == cls[j]; };

    // Faces per class, each face once per distinct class of its corners, in face order.
    std::vector<uint32_t> start(positions.size() + 1, 0);
    auto distinctCorners = [&](const Triangle& t, uint32_t c[3]) {
        int n = 0;
        for (int s = 0; s < 3; s++) {
            uint32_t k = cls[t[s]];
            bool seen = false;
            for (int i = 0; i < n; i++) seen |= c[i] == k;
            if (!seen) c[n++] = k;
        }
        return n;
    };
    uint32_t c[3];
    for (const Triangle& t : triangles)
        for (int i = 0, n = distinctCorners(t, c); i < n; i++) start[c[i] + 1]++;
    for (size_t i = 1; i < start.size(); i++) start[i] += start[i - 1];
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    std::vector<uint32_t> facesOf(start.back());
    for (uint32_t f = 0; f < faces; f++)
        for (int i = 0, n = distinctCorners(triangles[f], c); i < n; i++) facesOf[fill[c[i]]++] = f;

    out.reserve(size_t(faces) * 3);
    std::vector<uint32_t> candidates;
    for (uint32_t q = 0; q < faces; q++) {
        const Triangle& tq = triangles[q];
        // Merge the (ascending) face lists of q's classes into ascending, distinct candidates.
        candidates.clear();
        size_t at[3], end[3];
        int lists = distinctCorners(tq, c);
        for (int i = 0; i < lists; i++) at[i] = start[c[i]], end[i] = start[c[i] + 1];
        for (;;) {
            uint32_t next = UINT32_MAX;
            for (int i = 0; i < lists; i++)
                if (at[i] < end[i] && facesOf[at[i]] < next) next = facesOf[at[i]];
            if (next == UINT32_MAX) break;
            for (int i = 0; i < lists; i++)
                if (at[i] < end[i] && facesOf[at[i]] == next) at[i]++;
            if (next != q) candidates.push_back(next);
        }
        int sharedBits = 0;
        for (uint32_t r : candidates) {
            SharedSlots s = pairRule(tq, triangles[r], same);
            if (!s.shared) continue;
            sharedBits |= pairBit(s.s0, s.s1);
            if (r < q && pairRule(triangles[r], tq, same).shared) continue;
            out.push_back({q, r});
        }
        appendOpenEdges(out, q, sharedBits);
    }
    return out;
}

std::vector<WideEdge> edgeListEntriesPairwise(const std::vector<Vector3>& positions,
                                              const std::vector<Triangle>& triangles) {
    std::vector<WideEdge> out;
    if (!indicesValid(positions, triangles)) return out;
    const Vector3* p = positions.data();
    auto same = [&](int32_t i, int32_t j) { return vertexSame(p, i, j); };
    const uint32_t faces = uint32_t(triangles.size());
    for (uint32_t q = 0; q < faces; q++) {
        int sharedBits = 0;
        for (uint32_t r = 0; r < faces; r++) {
            if (r == q) continue;
            SharedSlots s = pairRule(triangles[q], triangles[r], same);
            if (!s.shared) continue;
            sharedBits |= pairBit(s.s0, s.s1);
            bool listed = false;
            for (const WideEdge& e : out) {
                if (e.faceB < EDGE_OPEN_WIDE &&
                    ((e.faceA == q && e.faceB == r) || (e.faceA == r && e.faceB == q))) {
                    listed = true;
                    break;
                }
            }
            if (!listed) out.push_back({q, r});
        }
        appendOpenEdges(out, q, sharedBits);
    }
    return out;
}

void buildEdgeList(SceneObject& object) {
    if (object.dummy) return;
    object.edges.clear();
    object.edgeCount = 0;
    if (object.faceCount > EDGE_MAX_FACES) {
        reportWarning("", 0, 0, reportText("mesh %s: %d faces, more than %d: no edge list (no shadow, no FLEX)",
                                           object.name.c_str(), object.faceCount, EDGE_MAX_FACES));
        return;
    }
    std::vector<WideEdge> wide = edgeListEntries(object.positions, object.triangles);
    if (wide.empty() && !object.triangles.empty()) {
        reportWarning("", 0, 0,
                      reportText("mesh %s: a face names a vertex that does not exist: no edge list", object.name.c_str()));
        return;
    }
    object.edges.resize(wide.size());
    for (size_t i = 0; i < wide.size(); i++) {
        uint32_t b = wide[i].faceB;
        object.edges[i].faceA = uint16_t(wide[i].faceA);
        object.edges[i].faceB = b >= EDGE_OPEN_WIDE ? uint16_t(EDGE_OPEN + (b - EDGE_OPEN_WIDE)) : uint16_t(b);
    }
    object.edgeCount = int32_t(object.edges.size());
}
