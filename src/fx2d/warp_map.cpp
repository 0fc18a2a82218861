// Move-list records and their displacement maps: a radius-dependent twist and zoom around the
// picture's centre, built a slice at a time so that the work spreads over frames.
#include <cmath>

#include "fx2d/fx2d.h"
#include "geometry/nearest.h"
#include "geometry/vecmath.h"  // PI_F


// Sizes both images and both maps to width x height and drops a half-built map by setting its
// progress to 0. The sides are not checked here, and the name and texture are left as they were.
void moveListInit(MoveList& ml, int32_t width, int32_t height, uint32_t colour) {
    const size_t n = size_t(width) * size_t(height);
    ml.width = width;
    ml.height = height;
    ml.frontImage.assign(n, colour);
    ml.backImage.assign(n, colour);
    ml.frontMap.assign(n, WarpEntry{});
    ml.backMap.assign(n, WarpEntry{});
    ml.buildProgress = 0;
    ml.picture.clear();
    ml.pictureWidth = ml.pictureHeight = 0;
    ml.pictureBlend = PictureBlend::Solid;
}

namespace {
// Limits a map coordinate so that its 2 x 2 neighbourhood lies inside a side of size pixels.
uint16_t clampMapCoordinate(int32_t v, int32_t size) {
    if (v < 0) return 0;
    // Coordinates count 1/128 pixel. For a side of 256, values from 32640 up become 32512, which
    // is pixel 254, so the sample's second pixel is at most 255.
    if (v >= (size - 1) * 128) return uint16_t((size - 2) * 128);
    return uint16_t(v);
}
}  // namespace

void buildWarpMap(MoveList& ml, int32_t count, float rotation, float scale, uint8_t mode) {
    const int32_t W = ml.width, H = ml.height;
    const int64_t total = int64_t(W) * H;
    if (count <= 0 || W < MOVELIST_MIN_SIZE || H < MOVELIST_MIN_SIZE) return;
    if (ml.backMap.size() < size_t(total) || ml.frontMap.size() < size_t(total)) return;
    // Parameters are taken only when a map starts; those passed with later slices are ignored, so
    // one map never mixes two settings.
    if (ml.buildProgress == 0) {
        ml.buildRotation = rotation;
        ml.buildScale = scale;
        ml.buildMode = mode;
    }
    if (count > total - ml.buildProgress) count = int32_t(total - ml.buildProgress);

    const float iH = 1.0f / float(H / 2), iW = 1.0f / float(W / 2);
    // The scale drives both twist and zoom: at 0 the angle is 0 and zz is 1, so each pixel maps to
    // itself, apart from the clamping.
    const float k = ml.buildRotation * PI_F * 0.09f * ml.buildScale;
    const float cy = float((H / 2) * 128), cx = float((W / 2) * 128);
    for (int32_t i = ml.buildProgress; i < ml.buildProgress + count; i++) {
        const int32_t row = i / W, col = i % W;
        const float y = float(row) * iH - 1, x = float(col) * iW - 1;
        const float r = std::sqrt(x * x + y * y);
        const float a = k * std::sin(15 * r);
        const float z = ml.buildMode != 0 ? std::fabs(a) * (1.1f - r) + 1.1f : 0.94f - std::fabs(a) - 0.1f * r;
        // At the centre a is 0, so z is 1.1 or 0.94. Scale 0.1 in the first mode gives zz = 1.01,
        // sampling slightly outwards; scale 0.5 in the other gives 0.97, sampling inwards.
        const float zz = 1 + ml.buildScale * (z - 1);
        const float s = std::sin(a) * zz, c = std::cos(a) * zz;
        const float u = x * c - y * s, v = y * c + x * s;
        WarpEntry& e = ml.backMap[size_t(i)];
        e.row = clampMapCoordinate(nearest((v + 1) * cy), H);
        e.col = clampMapCoordinate(nearest((u + 1) * cx), W);
    }
    ml.buildProgress += count;
    // Swapping only when complete keeps a partial map out of frontMap, which warpPicture reads.
    if (ml.buildProgress >= total) {
        ml.buildProgress = 0;
        std::swap(ml.frontMap, ml.backMap);
    }
}
