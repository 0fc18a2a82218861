// How far a flare picture reaches from its centre, and the window box that reach covers: a quad
// drawn under that box changes the same pixels as the whole quad, since beyond the reach every
// sample is zero and adds nothing under the flares' additive blend.
#include <algorithm>
#include <cmath>

#include "render/flares.h"
#include "render/view_matrices.h"

FlareReach flareReach(const uint8_t* rgba, int32_t width, int32_t height, bool linear) {
    FlareReach reach;
    if (!rgba || width <= 2 || height <= 2) return reach;
    double far = 0;  // squared, of the farthest texel centre that is not zero
    for (int32_t j = 0; j < height; j++)
        for (int32_t i = 0; i < width; i++) {
            if (rgba[(size_t(j) * size_t(width) + size_t(i)) * 4 + 3] == 0) continue;
            const double ds = (i + 0.5) / width - 0.5, dt = (j + 0.5) / height - 0.5;
            far = std::max(far, ds * ds + dt * dt);
        }
    const double texel = 1.0 / std::min(width, height);
    // The outer ring must be zero (its centres lie half a texel in from the edge): only a sample
    // within half a texel of the edge wraps or reads the border, and it finds zeros.
    if (std::sqrt(far) >= 0.5 - 0.5 * texel) return reach;
    // A sample reads texels whose centres lie within one texel on each axis (linear) or half a
    // texel (nearest); one texel more for the rounding of interpolated coordinates.
    reach.radius = float(std::sqrt(far) + (linear ? std::sqrt(2.0) : std::sqrt(0.5)) * texel + texel);
    reach.usable = true;
    return reach;
}

namespace {

void transform(const double m[16], const double in[4], double out[4]) {
    for (int r = 0; r < 4; r++) out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

}  // namespace

bool flareBox(const ViewMatrices& view, const Vector3& centre, const Vector3& u, const Vector3& v, float radius,
              FlareBox& box) {
    // An octagon around the disc (its corners at radius / cos 22.5 degrees): its projection, the
    // hull of its projected corners while all lie in front of the eye, holds the disc's.
    const double r = double(radius) / std::cos(PI_F / 8);
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int k = 0; k < 8; k++) {
        const double a = k * double(PI_F) / 4, cu = r * std::cos(a), cv = r * std::sin(a);
        const double p[4] = {centre.x + cu * u.x + cv * v.x, centre.y + cu * u.y + cv * v.y,
                             centre.z + cu * u.z + cv * v.z, 1};
        double eye[4], clip[4];
        transform(view.modelview, p, eye);
        transform(view.projection, eye, clip);
        if (!(clip[3] > 1e-6)) return false;
        const double nx = clip[0] / clip[3], ny = clip[1] / clip[3];
        const double wx = view.viewport[0] + (nx + 1) * 0.5 * view.viewport[2];
        const double wy = view.viewport[1] + (ny + 1) * 0.5 * view.viewport[3];
        if (!std::isfinite(wx) || !std::isfinite(wy)) return false;
        x0 = std::min(x0, wx), y0 = std::min(y0, wy), x1 = std::max(x1, wx), y1 = std::max(y1, wy);
    }
    const double vx0 = view.viewport[0], vy0 = view.viewport[1];
    const double vx1 = vx0 + view.viewport[2], vy1 = vy0 + view.viewport[3];
    const auto cut = [](double value, double lo, double hi) { return int32_t(std::clamp(value, lo, hi)); };
    box.x0 = cut(std::floor(x0) - 2, vx0, vx1);
    box.y0 = cut(std::floor(y0) - 2, vy0, vy1);
    box.x1 = std::max(box.x0, cut(std::ceil(x1) + 2, vx0, vx1));
    box.y1 = std::max(box.y0, cut(std::ceil(y1) + 2, vy0, vy1));
    return true;
}
