// The window pixels a caster's volume can reach: its strips' triangles clipped to the near and
// far planes as the GL clips them, projected, a little wider on every side. No GL call.
#include <algorithm>
#include <cmath>

#include "render/shadows.h"

namespace {

struct Clip {
    double x, y, z, w;
};

// Pixels added on every side for the rasteriser's snapping and the GL's single precision.
constexpr double RECT_MARGIN = 2.0;
constexpr int MAX_CLIPPED = 5;  // a triangle cut by two planes keeps at most five corners

Clip toClip(const double m[16], const Vector3& p) {
    return Clip{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14], m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15]};
}

// The part of the polygon where side(c) >= 0, into out; returns its corner count.
template <typename Side>
int clipPolygon(const Clip* in, int n, Clip* out, Side side) {
    int k = 0;
    for (int i = 0; i < n; i++) {
        const Clip& a = in[i];
        const Clip& b = in[(i + 1) % n];
        const double da = side(a), db = side(b);
        if (da >= 0) out[k++] = a;
        if ((da >= 0) != (db >= 0)) {
            const double t = da / (da - db);
            out[k++] = Clip{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)};
        }
    }
    return k;
}

struct Bounds {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool whole = false;  // a corner too close to the eye plane to divide by: the whole viewport
};

void addTriangle(const Clip& a, const Clip& b, const Clip& c, const int32_t viewport[4], Bounds& bounds) {
    Clip p[MAX_CLIPPED + 1] = {a, b, c}, q[MAX_CLIPPED + 1];
    int n = clipPolygon(p, 3, q, [](const Clip& v) { return v.z + v.w; });  // near
    n = clipPolygon(q, n, p, [](const Clip& v) { return v.w - v.z; });      // far
    for (int i = 0; i < n; i++) {
        if (!(p[i].w > 1e-6)) {
            bounds.whole = true;
            return;
        }
        const double x = viewport[0] + (p[i].x / p[i].w + 1) * 0.5 * viewport[2];
        const double y = viewport[1] + (p[i].y / p[i].w + 1) * 0.5 * viewport[3];
        bounds.x0 = std::min(bounds.x0, x), bounds.x1 = std::max(bounds.x1, x);
        bounds.y0 = std::min(bounds.y0, y), bounds.y1 = std::max(bounds.y1, y);
    }
}

int32_t clampTo(double v, int32_t lo, int32_t hi) {
    if (!(v > lo)) return lo;  // NaN as well
    if (v > hi) return hi;
    return int32_t(v);
}

}  // namespace

void shadowRectUnion(ShadowRect& into, const ShadowRect& r) {
    if (r.empty()) return;
    if (into.empty()) {
        into = r;
        return;
    }
    into.x0 = std::min(into.x0, r.x0), into.y0 = std::min(into.y0, r.y0);
    into.x1 = std::max(into.x1, r.x1), into.y1 = std::max(into.y1, r.y1);
}

ShadowRect shadowVolumeWindowRect(const ShadowVolumeList& list, const Matrix4& modelview, const ViewMatrices& view) {
    // The GL's single-precision matrices, multiplied here in double: projection x modelview.
    double m[16];
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            double s = 0;
            for (int k = 0; k < 4; k++) s += double(float(view.projection[k * 4 + r])) * double(modelview.m[c * 4 + k]);
            m[c * 4 + r] = s;
        }
    const int32_t* vp = view.viewport;
    Bounds bounds;
    const int32_t strips = std::min(list.strips, int32_t(list.vertices.size() / 4));
    for (int32_t s = 0; s < strips && !bounds.whole; s++) {
        const Vector3* v = &list.vertices[size_t(s) * 4];
        const Clip a = toClip(m, v[0]), a2 = toClip(m, v[1]), b = toClip(m, v[2]), b2 = toClip(m, v[3]);
        addTriangle(a, a2, b, vp, bounds);
        addTriangle(b, a2, b2, vp, bounds);
    }
    ShadowRect r;
    if (bounds.whole) return ShadowRect{vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3]};
    if (bounds.x1 < bounds.x0) return r;  // nothing in front of the eye within the depth range
    r.x0 = clampTo(std::floor(bounds.x0 - RECT_MARGIN), vp[0], vp[0] + vp[2]);
    r.y0 = clampTo(std::floor(bounds.y0 - RECT_MARGIN), vp[1], vp[1] + vp[3]);
    r.x1 = clampTo(std::ceil(bounds.x1 + RECT_MARGIN), vp[0], vp[0] + vp[2]);
    r.y1 = clampTo(std::ceil(bounds.y1 + RECT_MARGIN), vp[1], vp[1] + vp[3]);
    return r;
}
