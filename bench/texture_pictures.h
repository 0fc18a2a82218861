#pragma once
// Generated test pictures shared by the texture benchmarks.
#include <cstdint>

// Smooth value noise on a lattice of cell pixels, 0..1.
inline double benchValueNoise(int x, int y, int cell, uint32_t seed) {
    auto lattice = [seed](int i, int j) {
        uint32_t h = uint32_t(i) * 374761393u + uint32_t(j) * 668265263u + seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return double(h & 0xFFFF) / 65535.0;
    };
    double fx = double(x) / cell, fy = double(y) / cell;
    int ix = int(fx), iy = int(fy);
    double tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    double a = lattice(ix, iy) * (1 - tx) + lattice(ix + 1, iy) * tx;
    double b = lattice(ix, iy + 1) * (1 - tx) + lattice(ix + 1, iy + 1) * tx;
    return a * (1 - ty) + b * ty;
}

// Film grain: -3..3 (or -4..4 with wide), fixed per pixel.
inline double benchGrain(int x, int y, bool wide = false) {
    uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
    h = (h ^ (h >> 15)) * 2246822519u;
    return wide ? double((h >> 8) % 9) - 4.0 : double((h >> 8) % 7) - 3.0;
}
