// The sprite explosion: a grid sprite's cells fly apart from a centre with gravity, damping and
// spin, one integration step per elapsed tick.
#include "fx2d/fx2d.h"
#include "geometry/nearest.h"

namespace {
// A random value between 0 and v in steps of 0.00001 (towards zero for negative v).
float explodeRnd(float v) {
    const int32_t steps = nearest(double(v) * 100000.0);
    if (steps == 0) return 0.0f;
    const int64_t magnitude = steps < 0 ? -int64_t(steps) : int64_t(steps);
    std::uniform_int_distribution<int64_t> pick(0, magnitude - 1);
    const int64_t k = pick(fx2dState().explodeRandom);
    return float(steps < 0 ? -k : k) * 0.00001f;
}

float explodeUniform() {
    std::uniform_real_distribution<float> pick(0.0f, 1.0f);
    return pick(fx2dState().explodeRandom);
}

// Gives every cell its velocity, falling off with the square of its distance from the centre.
void startExplosion(Sprite& sprite, float strength, float cx, float cy, float spin) {
    const int32_t C = sprite.gridColumns, R = sprite.gridRows;
    for (int32_t r = 0; r + 1 < R; r++) {
        for (int32_t c = 0; c + 1 < C; c++) {
            PieceVector& motion = sprite.pieceMotion[size_t(r * C + c)];
            const float dy = float(r) / float(R - 2) - cy;
            const float dx = float(c) / float(C - 2) - cx;
            const float d2 = dx * dx + dy * dy;
            float k;
            if (d2 != 0) {
                k = strength / d2;
                motion.x = (1.5f * dx - explodeRnd(dx)) * k;
                motion.y = (1.5f * dy - explodeRnd(dy)) * k;
            } else {
                k = strength * 10000.0f;
                motion.x = (2 * explodeUniform() - 1) * k;
                motion.y = (2 * explodeUniform() - 1) * k;
            }
            motion.angle = (1.5f * spin - explodeRnd(spin)) * k;
        }
    }
    sprite.exploded = 1;
}
}  // namespace

void explodeSprite(Sprite& sprite, int32_t dt, float strength, float cx, float cy, float spin, float gx,
                   float gy, float spinDamp, float moveDamp) {
    // Two columns or rows leave one cell across, whose normalised position would divide by zero.
    if (sprite.gridColumns <= 2 || sprite.gridRows <= 2) return;
    const size_t n = size_t(sprite.gridColumns) * size_t(sprite.gridRows);
    if (sprite.piecePlacement.size() < n || sprite.pieceMotion.size() < n) return;
    if (!sprite.exploded) startExplosion(sprite, strength, cx, cy, spin);
    // A jump of the local time (a huge event speed) would otherwise take billions of steps.
    dt = int32_t(fx2dLimit(FX2D_LIMIT_EXPLODE, "SPRITE EXPLODE steps in one frame", dt, EXPLODE_MAX_STEPS));
    for (int32_t step = 0; step < dt; step++) {
        for (size_t i = 0; i < n; i++) {
            PieceVector& p = sprite.piecePlacement[i];
            PieceVector& m = sprite.pieceMotion[i];
            p.x += m.x;
            p.y += m.y;
            p.angle += m.angle;
            m.x = m.x * moveDamp + gx;
            m.y = m.y * moveDamp + gy;
            m.angle *= spinDamp;
        }
    }
}
