// The window tiles a light's volumes can reach: their strips clipped to the near and far planes
// as the GL clips them, projected, and laid over a grid of tiles a little wider than each strip.
// No GL call.
#include <algorithm>
#include <cmath>

#include "render/shadows.h"

namespace {

struct Clip {
    double x, y, z, w;
};

struct Window {
    double x, y;
};

// Pixels added on every side for the rasteriser's snapping and the GL's single precision.
constexpr double MARGIN = 2.0;
constexpr int MAX_CLIPPED = 6;  // a strip's quad cut by two planes keeps at most six corners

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

// The grid cells lo..hi (clamped to 0..count - 1) over which a window range from a to b lies;
// false when it lies wholly outside.
bool cellRange(double a, double b, double origin, int32_t count, int32_t& lo, int32_t& hi) {
    const double first = std::floor((a - MARGIN - origin) / SHADOW_TILE);
    const double last = std::floor((b + MARGIN - origin) / SHADOW_TILE);
    if (!(last >= 0) || !(first < count)) return false;
    lo = int32_t(std::max(first, 0.0));
    hi = int32_t(std::min(last, double(count - 1)));
    return lo <= hi;
}

void markAll(ShadowCoverage& c) {
    std::fill(c.tiles.begin(), c.tiles.end(), uint8_t(1));
    c.any = !c.tiles.empty();
}

// Marks the tiles a convex window polygon reaches, row by row: in each row's band (widened by the
// margin) the polygon's x extent lies at its corners inside the band or where its edges cross
// the band's lines.
bool markPolygon(ShadowCoverage& c, const Window* p, int n) {
    if (n < 3) return false;
    double y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < n; i++) y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
    int32_t r0, r1;
    if (!cellRange(y0, y1, c.viewport[1], c.rows, r0, r1)) return false;
    bool marked = false;
    for (int32_t r = r0; r <= r1; r++) {
        const double lines[2] = {c.viewport[1] + double(r) * SHADOW_TILE - MARGIN,
                                 c.viewport[1] + double(r + 1) * SHADOW_TILE + MARGIN};
        double x0 = 1e300, x1 = -1e300;
        for (int i = 0; i < n; i++) {
            const Window& a = p[i];
            const Window& b = p[(i + 1) % n];
            if (a.y >= lines[0] && a.y <= lines[1]) x0 = std::min(x0, a.x), x1 = std::max(x1, a.x);
            for (double line : lines)
                if ((a.y - line) * (b.y - line) < 0) {
                    const double x = a.x + (line - a.y) / (b.y - a.y) * (b.x - a.x);
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                }
        }
        int32_t k0, k1;
        if (x0 > x1 || !cellRange(x0, x1, c.viewport[0], c.columns, k0, k1)) continue;
        std::fill(c.tiles.begin() + size_t(r) * c.columns + k0, c.tiles.begin() + size_t(r) * c.columns + k1 + 1,
                  uint8_t(1));
        marked = true;
    }
    return marked;
}

// One strip clipped to the near and far planes; false when nothing of it reaches the viewport.
// The strip's two triangles (a, a', b) and (b, a', b') make the quad a, a', b', b: both ends lie on
// rays from the light, the far one beyond the near one on each, so the quad is convex and flat.
bool markStrip(ShadowCoverage& c, const Clip& a, const Clip& a2, const Clip& b, const Clip& b2) {
    Clip p[MAX_CLIPPED + 1] = {a, a2, b2, b}, q[MAX_CLIPPED + 1];
    int n = clipPolygon(p, 4, q, [](const Clip& v) { return v.z + v.w; });  // near
    n = clipPolygon(q, n, p, [](const Clip& v) { return v.w - v.z; });      // far
    Window w[MAX_CLIPPED + 1];
    const int32_t* vp = c.viewport;
    for (int i = 0; i < n; i++) {
        if (!(p[i].w > 1e-6) || !std::isfinite(p[i].x) || !std::isfinite(p[i].y)) {
            markAll(c);  // too close to the eye plane to divide by, or not a number: anywhere
            return true;
        }
        w[i] = Window{vp[0] + (p[i].x / p[i].w + 1) * 0.5 * vp[2], vp[1] + (p[i].y / p[i].w + 1) * 0.5 * vp[3]};
    }
    return markPolygon(c, w, n);
}

}  // namespace

void shadowCoverageBegin(ShadowCoverage& c, const int32_t viewport[4]) {
    std::copy(viewport, viewport + 4, c.viewport);
    c.columns = std::max(0, (viewport[2] + SHADOW_TILE - 1) / SHADOW_TILE);
    c.rows = std::max(0, (viewport[3] + SHADOW_TILE - 1) / SHADOW_TILE);
    c.tiles.assign(size_t(c.columns) * size_t(c.rows), 0);
    c.any = false;
}

bool shadowCoverageAdd(ShadowCoverage& c, const ShadowVolumeList& list, const Matrix4& modelview,
                       const ViewMatrices& view) {
    // The GL's single-precision matrices, multiplied here in double: projection x modelview.
    double m[16];
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            double s = 0;
            for (int k = 0; k < 4; k++)
                s += double(float(view.projection[k * 4 + row])) * double(modelview.m[col * 4 + k]);
            m[col * 4 + row] = s;
        }
    bool added = false;
    const int32_t strips = std::min(list.strips, int32_t(list.vertices.size() / 4));
    for (int32_t s = 0; s < strips; s++) {
        const Vector3* v = &list.vertices[size_t(s) * 4];
        const Clip a = toClip(m, v[0]), a2 = toClip(m, v[1]), b = toClip(m, v[2]), b2 = toClip(m, v[3]);
        added |= markStrip(c, a, a2, b, b2);
    }
    c.any |= added;
    return added;
}

void shadowCoverageRects(const ShadowCoverage& c, std::vector<ShadowRect>& rects) {
    rects.clear();
    if (!c.any) return;
    const int32_t* vp = c.viewport;
    // Rects that reach the row before; a run of this row just as wide joins one of them.
    std::vector<ShadowRect> open, next;
    for (int32_t r = 0; r < c.rows; r++) {
        next.clear();
        const int32_t y0 = vp[1] + r * SHADOW_TILE, y1 = std::min(y0 + SHADOW_TILE, vp[1] + vp[3]);
        const uint8_t* row = &c.tiles[size_t(r) * size_t(c.columns)];
        for (int32_t k = 0; k < c.columns;) {
            if (!row[k]) {
                k++;
                continue;
            }
            int32_t e = k;
            while (e + 1 < c.columns && row[e + 1]) e++;
            ShadowRect run{vp[0] + k * SHADOW_TILE, y0, std::min(vp[0] + (e + 1) * SHADOW_TILE, vp[0] + vp[2]), y1};
            for (size_t i = 0; i < open.size(); i++)
                if (open[i].x0 == run.x0 && open[i].x1 == run.x1) {
                    run.y0 = open[i].y0;
                    open.erase(open.begin() + long(i));
                    break;
                }
            next.push_back(run);
            k = e + 1;
        }
        rects.insert(rects.end(), open.begin(), open.end());
        open.swap(next);
    }
    rects.insert(rects.end(), open.begin(), open.end());
}
