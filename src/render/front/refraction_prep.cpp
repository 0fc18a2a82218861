// Refraction preparation (no GL): the part of the screen behind a refracting object its texture
// takes, and each vertex given the screen position it covers as its texture coordinate.
#include <algorithm>

#include "geometry/nearest.h"
#include "render/front/surface_prep.h"
#include "render/view_matrices.h"
#include "render/scene_view.h"

namespace {

constexpr int32_t REFRACT_MAX_TEXTURE = 4096;  // the screen copy never goes beyond this edge

}  // namespace

void refractionTextureSize(int32_t windowWidth, int32_t windowHeight, int32_t maxSize, int32_t& texW,
                           int32_t& texH) {
    texW = 256;
    while (texW < windowWidth && texW < (1 << 24)) texW *= 2;
    texH = 128;
    while (texH < windowHeight && texH < (1 << 24)) texH *= 2;
    texW = std::min(texW, maxSize);
    texH = std::min(texH, maxSize);
}

// Only the dot3 form of the bump stage draws refraction from these coordinates; otherwise the
// object keeps the ones it has.
void prepareRefraction(SceneObject& o, const ViewMatrices& view, const SceneView& frame) {
    o.refractRect[0] = o.refractRect[1] = o.refractRect[2] = o.refractRect[3] = 0;
    if (o.dummy || !o.visible || !o.refractive || !frame.bumpDot3) return;
    const int32_t windowW = frame.windowWidth, windowH = frame.windowHeight;
    const int32_t maxSize = std::max(1, frame.maxTextureSize);
    const int32_t limit = std::min(REFRACT_MAX_TEXTURE, maxSize);
    const int32_t clampW = std::min(limit, windowW), clampH = std::min(limit, windowH);

    // In 64 bits: corners and margins of a huge mesh or strength saturate at the int32 limits.
    int64_t lowX = clampW, lowY = clampH, highX = 0, highY = 0;
    for (const Vector3& corner : o.bounds.corner) {
        double x, y, z;
        if (!projectPoint(view, corner, x, y, z) || !(z > 0 && z < 1)) continue;
        lowX = std::min<int64_t>(lowX, nearest(x));
        highX = std::max<int64_t>(highX, nearest(x));
        lowY = std::min<int64_t>(lowY, nearest(y));
        highY = std::max<int64_t>(highY, nearest(y));
    }
    const float mx = float(windowW) * o.refractStrength, my = float(windowH) * o.refractStrength;
    o.refractRect[0] = int32_t(std::clamp<int64_t>(lowX - nearest(mx), 0, clampW));
    o.refractRect[2] = int32_t(std::clamp<int64_t>(highX + nearest(mx), 0, clampW));
    o.refractRect[1] = int32_t(std::clamp<int64_t>(lowY - nearest(my), 0, clampH));
    o.refractRect[3] = int32_t(std::clamp<int64_t>(highY + nearest(my), 0, clampH));

    int32_t texW, texH;
    refractionTextureSize(windowW, windowH, maxSize, texW, texH);
    o.refractShiftU = mx / float(texW);
    o.refractShiftV = my / float(texH);
    const size_t n = std::min({size_t(o.vertexCount), o.positions.size(), o.texCoords.size()});
    for (size_t v = 0; v < n; v++) {
        double x, y, z;
        if (projectPoint(view, o.positions[v], x, y, z))
            o.texCoords[v] = {float(x / texW), float(y / texH)};
        else
            o.texCoords[v] = {0, 0};
    }
}
