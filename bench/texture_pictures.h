#pragma once
// Generated test pictures shared by the texture benchmarks.
#include <cmath>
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

// A hard-edged graphic: a 16-pixel checker of two colours, white lines every 32 pixels, a soft
// glow between (red, green, blue at x, y of a 256 x 256 picture).
inline void benchDrawnGraphic(int x, int y, double* c) {
    bool stripe = (x / 16 + y / 16) % 2 == 0;
    bool line = x % 32 == 0 || y % 32 == 0;
    double glow = 255 * std::exp(-(std::pow(x - 128, 2) + std::pow(y - 128, 2)) / 2000.0);
    c[0] = line ? 255 : stripe ? 200 : glow;
    c[1] = line ? 255 : stripe ? 60 : glow * 0.6;
    c[2] = line ? 255 : stripe ? 30 : 80;
}
