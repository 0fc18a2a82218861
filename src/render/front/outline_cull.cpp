// The outline's hidden back faces, worked out on the CPU.
//
// Why leaving a face out changes no pixel. The outline draws with the depth test on (GL_LESS or
// GL_LEQUAL) after the object's front faces were drawn filled with depth writes, and nothing
// since raised the depth buffer. At a pixel centre the GL rasterised one of those front faces
// at, it made a fragment; whether that passed (and wrote its depth) or failed (the buffer held
// less), the buffer there is at most that fragment's depth, at most the largest window depth of
// the face's corners. A line's fragments lie within a few pixels of it, at depths between those
// of its ends (widened by how far the depth plane can run past an end). So where every pixel
// such a line can touch is known to hold less than the least depth its face's lines can have,
// by more than the depth buffer's step, each of its fragments fails the test and writes nothing,
// and the face may as well not be sent.
//
// Which pixels a front face surely covers. The GL's window coordinates are not ours: it
// multiplies the matrices and the vertex in single precision and snaps to its sub-pixel grid.
// Every corner carries a bound on that difference; r is the largest, plus the snap. Faces facing
// front by more than r can move their corners, wholly inside the view volume (nothing clipped),
// are the covering faces; each has a height h, its corners' largest depth bound. Take the faces
// with h <= D, glued along the edges two of them share (the same two positions, opposite ways
// round): a surface whose projection is open and orientation-keeping away from its boundary
// edges. If a square Q round a block of pixel centres, grown by more than r, meets no boundary
// edge of it, and one point of Q lies in such a face, the surface's projection covers Q, and by
// the degree of the map (moving the corners by up to r cannot carry Q's edge over a centre r away
// from it) so does the GL's: the rasteriser's watertight fill rule gives each centre in the block
// to one of these faces, so the depth buffer there is at most D. Per block the least such D is
// kept: the least h of the faces holding the block's centre, raised to the heights of the edges
// through Q when one of them would be a boundary edge at that level.
#include "render/front/outline_cull.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Corner = OutlineCullScratch::Corner;

constexpr double kUnit = 1.0 / 16777216.0;  // single precision's unit roundoff
// A clip coordinate's error relative to the sum of its terms' sizes: the matrix product and the
// vertex transform each add four rounded products (fused or not); generous by four.
constexpr double kClipError = 32 * kUnit;
constexpr double kSnap = 1.0 / 128;  // sub-pixel snapping of the rasteriser (1/256), twice over
// Pixels per side of a cover block: finer blocks leave out more faces near the silhouette and
// cost more; the larger pictures take the coarser ones.
constexpr int32_t kFineBlock = 4, kCoarseBlock = 8, kFineBlocksUpTo = 1024 * 768;
constexpr int32_t kMaxBlocks = 1024 * 1024;
constexpr int32_t kSpans = 6;        // edge height spans kept per block
// Heights are rounded up to steps of this part of the object's depth range: neighbouring faces
// then often share one, and the edge between them is never a boundary edge at a level where only
// one of them counts.
constexpr double kHeightSteps = 16;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Projection {
    double m[16], a[16];  // projection × modelview, and the same with every term's size
};

Projection combine(const float* modelview, const double* projection) {
    Projection p;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            double sum = 0, size = 0;
            for (int k = 0; k < 4; k++) {
                sum += projection[k * 4 + r] * double(modelview[c * 4 + k]);
                size += std::fabs(projection[k * 4 + r]) * std::fabs(double(modelview[c * 4 + k]));
            }
            p.m[c * 4 + r] = sum;
            p.a[c * 4 + r] = size;
        }
    return p;
}

// How far the GL's normalised coordinate can be from n = c / w, with e and ew the clip
// coordinates' error bounds and wLow the least w can be.
double ndcError(double n, double e, double ew, double wLow) {
    return (e + std::fabs(n) * ew) / wLow + 4 * kUnit * (1 + std::fabs(n));
}

void projectCorners(const OutlineCullInput& in, const std::vector<int32_t>& first, const Projection& p,
                    std::vector<Corner>& out) {
    out.resize(first.size());
    const double vx = in.viewport[0], vy = in.viewport[1], vw = in.viewport[2], vh = in.viewport[3];
    for (size_t i = 0; i < first.size(); i++) {
        const Vector3& v = in.positions[first[i]];
        const double x = v.x, y = v.y, z = v.z;
        const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
        double c[4], e[4];
        for (int r = 0; r < 4; r++) {
            c[r] = p.m[r] * x + p.m[4 + r] * y + p.m[8 + r] * z + p.m[12 + r];
            e[r] = kClipError * (p.a[r] * ax + p.a[4 + r] * ay + p.a[8 + r] * az + p.a[12 + r]);
        }
        Corner& k = out[i];
        k = Corner{};
        const double wLow = c[3] - e[3];
        if (!(wLow > 0) || !std::isfinite(c[3])) continue;
        const double nx = c[0] / c[3], ny = c[1] / c[3], nz = c[2] / c[3];
        k.x = vx + (nx + 1) * vw / 2;
        k.y = vy + (ny + 1) * vh / 2;
        k.z = (nz + 1) / 2;
        const double ex = ndcError(nx, e[0], e[3], wLow) * vw / 2 + 4 * kUnit * (std::fabs(k.x) + vw);
        const double ey = ndcError(ny, e[1], e[3], wLow) * vh / 2 + 4 * kUnit * (std::fabs(k.y) + vh);
        k.dxy = std::max(ex, ey);
        k.dz = ndcError(nz, e[2], e[3], wLow) / 2 + 4 * kUnit;
        if (!std::isfinite(k.x + k.y + k.z + k.dxy + k.dz)) continue;
        k.w = 1;
        k.nearSide = c[2] + c[3] - (e[2] + e[3]) > 0;
        k.inside = std::fabs(c[0]) + e[0] < wLow && std::fabs(c[1]) + e[1] < wLow && std::fabs(c[2]) + e[2] < wLow;
    }
}

// Floor and ceiling as integers, of values held to ±1e9 (the library's rounding calls cost more
// than the rest of a row).
int32_t floorTo(double x) {
    if (!(x >= -1e9)) x = -1e9;
    if (!(x <= 1e9)) x = 1e9;
    const int32_t i = int32_t(x);
    return i - (double(i) > x);
}

int32_t ceilTo(double x) {
    if (!(x >= -1e9)) x = -1e9;
    if (!(x <= 1e9)) x = 1e9;
    const int32_t i = int32_t(x);
    return i + (double(i) < x);
}

double length2(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// The error of a depth interpolated across the window with the given gradient (per pixel).
double interpolationError(const OutlineCullInput& in, double gradient) {
    const double extent = std::fabs(double(in.viewport[0])) + std::fabs(double(in.viewport[1])) + in.viewport[2] +
                          in.viewport[3];
    return 8 * kUnit * (2 + gradient * extent);
}

bool samePosition(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }

// The mesh's shape for the cull: vertices of the same position (bit for bit, so the GL places
// them alike) as one corner, the faces over those corners, and per face edge (3 f + k, corner k
// to k + 1) the face edge running the other way between the same two corners, or -1 where there
// is none or more than one.
void buildMesh(const OutlineCullInput& in, OutlineCullScratch::Mesh& m) {
    const int32_t n = in.vertexCount;
    m.triangles.assign(in.triangles, in.triangles + in.faceCount);
    m.vertexCount = n;
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++) order[size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&in](int32_t a, int32_t b) {
        const int c = std::memcmp(&in.positions[a], &in.positions[b], sizeof(Vector3));
        return c < 0 || (c == 0 && a < b);
    });
    m.corner.assign(size_t(n), 0);
    m.first.clear();
    for (int32_t i = 0; i < n; i++) {
        const int32_t v = order[size_t(i)];
        if (i == 0 || !samePosition(in.positions[v], in.positions[order[size_t(i - 1)]])) m.first.push_back(v);
        m.corner[size_t(v)] = int32_t(m.first.size()) - 1;
    }
    m.faces.resize(size_t(in.faceCount));
    for (int32_t f = 0; f < in.faceCount; f++) {
        const Triangle& t = in.triangles[f];
        m.faces[size_t(f)] = {m.corner[size_t(t.a)], m.corner[size_t(t.b)], m.corner[size_t(t.c)]};
    }
    struct Directed {
        uint64_t key;
        int32_t edge;
    };
    std::vector<Directed> edges;
    edges.reserve(size_t(in.faceCount) * 3);
    for (int32_t f = 0; f < in.faceCount; f++)
        for (int k = 0; k < 3; k++) {
            const uint32_t a = uint32_t(m.faces[size_t(f)][k]), b = uint32_t(m.faces[size_t(f)][(k + 1) % 3]);
            edges.push_back({uint64_t(a) << 32 | b, f * 3 + k});
        }
    const auto byKey = [](const Directed& a, const Directed& b) { return a.key < b.key; };
    std::sort(edges.begin(), edges.end(), byKey);
    m.partner.assign(size_t(in.faceCount) * 3, -1);
    for (size_t i = 0; i < edges.size(); i++) {
        const uint64_t key = edges[i].key;
        if ((i > 0 && edges[i - 1].key == key) || (i + 1 < edges.size() && edges[i + 1].key == key)) continue;
        if ((key >> 32) == (key & 0xFFFFFFFFu)) continue;
        const auto other = std::equal_range(edges.begin(), edges.end(), Directed{key << 32 | key >> 32, 0}, byKey);
        if (other.second - other.first == 1) m.partner[size_t(edges[i].edge)] = other.first->edge;
    }
}

// The shape of this mesh: the one kept when its faces are the same and each vertex still has
// its corner's position, else built again (the cache keeps the last few meshes).
const OutlineCullScratch::Mesh& meshShape(const OutlineCullInput& in, OutlineCullScratch& s) {
    for (OutlineCullScratch::Mesh& m : s.meshes) {
        if (m.vertexCount != in.vertexCount || m.triangles.size() != size_t(in.faceCount) ||
            std::memcmp(m.triangles.data(), in.triangles, sizeof(Triangle) * size_t(in.faceCount)) != 0)
            continue;
        bool same = true;
        for (int32_t v = 0; v < in.vertexCount && same; v++)
            same = samePosition(in.positions[v], in.positions[m.first[size_t(m.corner[size_t(v)])]]);
        if (same) return m;
        buildMesh(in, m);
        return m;
    }
    if (s.meshes.size() >= 8) s.meshes.erase(s.meshes.begin());
    s.meshes.emplace_back();
    buildMesh(in, s.meshes.back());
    return s.meshes.back();
}

// The cover blocks of one pass: per block the least height of the covering faces holding its
// centre, and the height spans lo..top of the edges through its square (each a boundary edge at
// the levels from lo up to below top): the first few, and the largest top of all.
struct Blocks {
    int32_t size;           // pixels per side
    int32_t width, height;  // in blocks
    double x0, y0;          // the viewport's corner
    double grow;            // how far a block's square reaches beyond its outer pixel centres
    float* least;
    float* edgeTop;
    float* spans;      // kSpans pairs per block
    uint8_t* counted;  // spans kept; kSpans + 1 when more crossed than were kept
};

void coverFace(const Blocks& b, const Corner& p, const Corner& q, const Corner& c, float h) {
    // Block centres (x0 + B i + B/2, y0 + B j + B/2) inside the closed face p q c (counter-clockwise):
    // for each edge a z, (z - a) × (P - a) >= 0, which along a row is s x + t >= 0.
    const Corner* k[3] = {&p, &q, &c};
    const double yLow = std::min({p.y, q.y, c.y}), yHigh = std::max({p.y, q.y, c.y});
    const int32_t j0 = std::max<int32_t>(0, (ceilTo((yLow - b.y0) / b.size - 0.5)));
    const int32_t j1 = std::min<int32_t>(b.height - 1, (floorTo((yHigh - b.y0) / b.size - 0.5)));
    if (j0 > j1) return;
    double inv[3], t[3], dt[3];
    int sign[3];
    const double y = b.y0 + b.size * (j0 + 0.5);
    for (int e = 0; e < 3; e++) {
        const Corner &a = *k[e], &z = *k[(e + 1) % 3];
        const double s = -(z.y - a.y);
        sign[e] = s > 0 ? 1 : s < 0 ? -1 : 0;
        inv[e] = s != 0 ? 1 / s : 0;
        t[e] = (z.x - a.x) * (y - a.y) + (z.y - a.y) * a.x;
        dt[e] = (z.x - a.x) * b.size;
    }
    const double scale = 1.0 / b.size, offset = b.x0 / b.size + 0.5;
    for (int32_t j = j0; j <= j1; j++) {
        double lo = -1e300, hi = 1e300;
        bool empty = false;
        for (int e = 0; e < 3; e++) {
            if (sign[e] > 0)
                lo = std::max(lo, -t[e] * inv[e]);
            else if (sign[e] < 0)
                hi = std::min(hi, -t[e] * inv[e]);
            else if (t[e] < 0)
                empty = true;
            t[e] += dt[e];
        }
        if (empty || lo > hi) continue;
        const double first = std::max(lo * scale - offset, -1.0), last = std::min(hi * scale - offset, 1e9);
        const int32_t i0 = std::max<int32_t>(0, (ceilTo(first)));
        const int32_t i1 = std::min<int32_t>(b.width - 1, (floorTo(last)));
        float* row = b.least + size_t(j) * size_t(b.width);
        for (int32_t i = i0; i <= i1; i++) row[i] = std::min(row[i], h);
    }
}

// The blocks whose squares meet the segment p q grown by grow (a square round each point of it):
// visit(block index) for each, until visit returns false; false then.
template <typename Visit>
bool walkSegment(const Blocks& b, double px, double py, double qx, double qy, double grow, Visit visit) {
    // Block row j's square spans y from y0 + B j + 0.5 - grow to y0 + B (j + 1) - 0.5 + grow.
    const double yLow = std::min(py, qy), yHigh = std::max(py, qy);
    const double inset = 0.5 - grow;  // from a block's outer edge to its square's
    const int32_t j0 = std::max<int32_t>(0, (floorTo((yLow - b.y0 - (b.size - inset)) / b.size)));
    const int32_t j1 = std::min<int32_t>(b.height - 1, (floorTo((yHigh - b.y0 - inset) / b.size)));
    const double dy = qy - py, dx = qx - px;
    for (int32_t j = j0; j <= j1; j++) {
        const double sy0 = b.y0 + b.size * j + inset, sy1 = b.y0 + b.size * (j + 1) - inset;
        if (sy1 < yLow || sy0 > yHigh) continue;
        // The segment's x over the slab's y range.
        double xa, xb;
        if (dy == 0) {
            xa = std::min(px, qx), xb = std::max(px, qx);
        } else {
            const double ta = std::clamp((sy0 - py) / dy, 0.0, 1.0), tb = std::clamp((sy1 - py) / dy, 0.0, 1.0);
            xa = px + dx * ta, xb = px + dx * tb;
            if (xa > xb) std::swap(xa, xb);
        }
        xa -= 1e-9, xb += 1e-9;
        const int32_t i0 = std::max<int32_t>(0, (floorTo((xa - b.x0 - (b.size - inset)) / b.size)));
        const int32_t i1 = std::min<int32_t>(b.width - 1, (floorTo((xb - b.x0 - inset) / b.size)));
        for (int32_t i = i0; i <= i1; i++) {
            const double sx0 = b.x0 + b.size * i + inset, sx1 = b.x0 + b.size * (i + 1) - inset;
            if (sx1 < xa || sx0 > xb) continue;
            if (!visit(size_t(j) * size_t(b.width) + size_t(i))) return false;
        }
    }
    return true;
}

// An edge through the blocks whose squares it meets, its heights being lo..top (top infinite for
// an edge only one covering face has): a boundary edge at any level from lo up to below top.
void crossEdge(const Blocks& b, const Corner& p, const Corner& q, float lo, float top) {
    walkSegment(b, p.x, p.y, q.x, q.y, b.grow, [&](size_t at) {
        if (!(top > b.least[at])) return true;  // never a boundary at the block's levels (nor uncovered)
        b.edgeTop[at] = std::max(b.edgeTop[at], top);
        uint8_t& n = b.counted[at];
        if (n < kSpans) {
            b.spans[at * 2 * kSpans + 2 * n] = lo;
            b.spans[at * 2 * kSpans + 2 * n + 1] = top;
            n++;
        } else {
            n = kSpans + 1;
        }
        return true;
    });
}

// A block's bound: the least level from its least height up at which no edge through it is a
// boundary edge; where more edges crossed than were kept, the largest top where one could be.
float blockBound(const Blocks& b, size_t at) {
    float level = b.least[at];
    const uint8_t n = b.counted[at];
    if (n == 0) return level;
    if (n > kSpans) return std::max(level, b.edgeTop[at]);
    const float* span = b.spans + at * 2 * kSpans;
    for (bool raised = true; raised;) {
        raised = false;
        for (uint8_t k = 0; k < n; k++)
            if (span[2 * k] <= level && level < span[2 * k + 1]) level = span[2 * k + 1], raised = true;
    }
    return level;
}

// Whether every fragment of the lines of the face p q c lies behind the blocks' bounds: each line
// reaching no further than reach from its edge (plus the corners' slack), at depths no less than
// its ends' least less how far its depth plane can run past an end.
bool backFaceHidden(const OutlineCullInput& in, const Blocks& b, const Corner& p, const Corner& q, const Corner& c,
                    double reach, double step) {
    const Corner* k[3] = {&p, &q, &c};
    double zLow = std::numeric_limits<double>::infinity(), grow = 0;
    double xLow = 1e300, xHigh = -1e300, yLow = 1e300, yHigh = -1e300;
    for (int e = 0; e < 3; e++) {
        const Corner &a = *k[e], &z = *k[(e + 1) % 3];
        if (!a.w || !a.nearSide) return false;
        const double shortest = length2(z.x - a.x, z.y - a.y) - std::sqrt(2.0) * (a.dxy + z.dxy + 2 * kSnap);
        if (!(shortest > 0.25)) return false;
        const double gradient = (std::fabs(z.z - a.z) + a.dz + z.dz) / shortest;
        zLow = std::min(zLow, std::min(a.z - a.dz, z.z - z.dz) - gradient * reach - interpolationError(in, gradient));
        grow = std::max(grow, a.dxy);
        xLow = std::min(xLow, a.x), xHigh = std::max(xHigh, a.x);
        yLow = std::min(yLow, a.y), yHigh = std::max(yHigh, a.y);
    }
    const double limit = zLow - step;
    grow += reach + kSnap;
    // The pixel centres the lines can reach, inside the viewport's whole blocks.
    const double x0 = xLow - grow - b.x0, x1 = xHigh + grow - b.x0, y0 = yLow - grow - b.y0, y1 = yHigh + grow - b.y0;
    if (!(x0 >= 0 && y0 >= 0 && x1 < b.width * b.size - 1 && y1 < b.height * b.size - 1)) return false;
    // The blocks of the box round the face first; a big face's edges one by one when that fails.
    const int32_t i0 = std::max(0, floorTo(x0 - 0.5)) / b.size, i1 = floorTo(x1 - 0.5) / b.size;
    const int32_t j0 = std::max(0, floorTo(y0 - 0.5)) / b.size, j1 = floorTo(y1 - 0.5) / b.size;
    bool boxBelow = true;
    for (int32_t j = j0; j <= j1 && boxBelow; j++) {
        const float* row = b.least + size_t(j) * size_t(b.width);
        for (int32_t i = i0; i <= i1; i++)
            if (!(double(row[i]) < limit)) {
                boxBelow = false;
                break;
            }
    }
    if (boxBelow) return true;
    if ((i1 - i0 + 1) * (j1 - j0 + 1) <= 16) return false;
    for (int e = 0; e < 3; e++) {
        const Corner &a = *k[e], &z = *k[(e + 1) % 3];
        const bool below = walkSegment(b, a.x, a.y, z.x, z.y, grow, [&](size_t at) { return double(b.least[at]) < limit; });
        if (!below) return false;
    }
    return true;
}

}  // namespace

bool outlineCullFaces(const OutlineCullInput& in, OutlineCullScratch& s, OutlineCullResult& result) {
    result = OutlineCullResult{};
    const int32_t vw = in.viewport[2], vh = in.viewport[3];
    if (in.depthBits <= 0 || !in.positions || !in.triangles || in.faceCount <= 0 || in.vertexCount <= 0 ||
        !in.modelview || !in.projection || vw < kCoarseBlock || vh < kCoarseBlock || !(in.lineWidth > 0))
        return false;
    const int32_t block = int64_t(vw) * vh <= kFineBlocksUpTo ? kFineBlock : kCoarseBlock;
    const int32_t bw = vw / block, bh = vh / block;  // whole blocks only: a part block is never covered
    if (int64_t(bw) * bh > kMaxBlocks) return false;
    for (int32_t f = 0; f < in.faceCount; f++) {
        const Triangle& t = in.triangles[f];
        if (t.a < 0 || t.b < 0 || t.c < 0 || t.a >= in.vertexCount || t.b >= in.vertexCount || t.c >= in.vertexCount)
            return false;
    }
    const OutlineCullScratch::Mesh& mesh = meshShape(in, s);
    projectCorners(in, mesh.first, combine(in.modelview, in.projection), s.corners);
    const Corner* k = s.corners.data();
    const Triangle* faces = mesh.faces.data();

    // Faces surely facing front (the outline's culling drops them); those wholly inside the view
    // volume cover pixels, each with its height.
    s.height.assign(size_t(in.faceCount), -1);
    double slack = 0;
    int32_t covering = 0;
    double depthLow = 1, depthHigh = 0;
    for (const Corner& c : s.corners)
        if (c.inside) depthLow = std::min(depthLow, c.z), depthHigh = std::max(depthHigh, c.z);
    const double heightStep = std::max(depthHigh - depthLow, 1e-6) / kHeightSteps;
    for (int32_t f = 0; f < in.faceCount; f++) {
        const Triangle& t = faces[f];
        const Corner &a = k[t.a], &b = k[t.b], &c = k[t.c];
        if (!a.w || !b.w || !c.w) continue;
        const double r = std::sqrt(2.0) * (std::max({a.dxy, b.dxy, c.dxy}) + kSnap);
        const double e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
        const double area2 = e1x * e2y - e2x * e1y;
        if (!(area2 > 2 * r * (length2(e1x, e1y) + length2(e2x, e2y)) + 4 * r * r)) continue;
        result.front++;
        s.height[size_t(f)] = 0;  // front, not covering
        if (!a.inside || !b.inside || !c.inside) continue;
        slack = std::max(slack, r);
        covering++;
        const double e1z = b.z - a.z, e2z = c.z - a.z;
        const double dzdx = (e1z * e2y - e2z * e1y) / area2, dzdy = (e2z * e1x - e1z * e2x) / area2;
        const double h = std::max({a.z + a.dz, b.z + b.dz, c.z + c.dz}) +
                         interpolationError(in, std::fabs(dzdx) + std::fabs(dzdy));
        const double rounded = std::ceil(h / heightStep) * heightStep;
        float hf = float(rounded);
        if (double(hf) < rounded) hf = std::nextafter(hf, kInfinity);
        s.height[size_t(f)] = std::max(hf, std::numeric_limits<float>::min());
    }

    const size_t blockCount = size_t(bw) * size_t(bh);
    s.least.assign(blockCount, kInfinity);
    s.edgeTop.assign(blockCount, -kInfinity);
    s.counted.assign(blockCount, 0);
    s.spans.resize(blockCount * 2 * kSpans);
    if (covering == 0) {
        // Nothing is covered: only the faces facing front are left out.
        s.faces.clear();
        for (int32_t f = 0; f < in.faceCount; f++)
            if (s.height[size_t(f)] < 0) s.faces.push_back(in.triangles[f]);
        return result.front > 0;
    }
    const Blocks blocks{block, bw, bh, double(in.viewport[0]), double(in.viewport[1]), slack + 1e-3,
                        s.least.data(), s.edgeTop.data(), s.spans.data(), s.counted.data()};
    const std::vector<int32_t>& partner = mesh.partner;
    for (int32_t f = 0; f < in.faceCount; f++) {
        const float h = s.height[size_t(f)];
        if (!(h > 0)) continue;
        const Triangle& t = faces[f];
        coverFace(blocks, k[t.a], k[t.b], k[t.c], h);
    }
    for (int32_t f = 0; f < in.faceCount; f++) {
        const float h = s.height[size_t(f)];
        if (!(h > 0)) continue;
        const Triangle& t = faces[f];
        for (int e = 0; e < 3; e++) {
            const int32_t other = partner[size_t(f) * 3 + size_t(e)];
            float lo = h, top = kInfinity;
            if (other >= 0 && s.height[size_t(other / 3)] > 0) {
                if (other / 3 < f) continue;  // drawn from the other face
                const float h2 = s.height[size_t(other / 3)];
                lo = std::min(h, h2), top = std::max(h, h2);
            }
            if (lo < top) crossEdge(blocks, k[t[e]], k[t[(e + 1) % 3]], lo, top);
        }
    }
    for (size_t i = 0; i < blockCount; i++) s.least[i] = blockBound(blocks, i);

    // The rest: a face is left out when every block its lines can reach has a bound below the
    // least depth of its lines by more than the depth buffer's step.
    const double step = 2.0 / (std::ldexp(1.0, std::min(in.depthBits, 32)) - 1) + 4e-7;
    const double reach = in.lineWidth / 2 + 3;  // half the width, the smoothing's pixel, and slack
    s.faces.clear();
    for (int32_t f = 0; f < in.faceCount; f++) {
        if (s.height[size_t(f)] >= 0) continue;  // surely front: culled
        const Triangle& t = faces[f];
        if (!backFaceHidden(in, blocks, k[t.a], k[t.b], k[t.c], reach, step))
            s.faces.push_back(in.triangles[f]);
        else
            result.hidden++;
    }
    return true;
}
