#pragma once
// Shared set-up for the generator tests: a clean generator of a given size, buffer access and
// filling with known or random pixels.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "proctex/proctex.h"

using Rgb = std::array<uint8_t, 3>;

inline void genStart(int w, int h) {
    genReset();
    genInit(w, h);
}

inline std::vector<uint8_t>& buf(int k) { return genState().buffers[k]; }

inline Rgb pixel(int k, int x, int y) {
    const uint8_t* p = &buf(k)[3 * (size_t(y) * genState().width + x)];
    return {p[0], p[1], p[2]};
}

inline void fillBuffer(int k, Rgb c) {
    for (size_t i = 0; i < buf(k).size(); i += 3) std::copy(c.begin(), c.end(), buf(k).begin() + long(i));
}

inline void randomBuffer(int k, uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint8_t& v : buf(k)) v = uint8_t(rng());
}

// Runs one operation with the given parameters (the rest 0).
inline void runOp(int code, std::initializer_list<float> values) {
    float p[GEN_PARAMS] = {};
    int i = 0;
    for (float v : values) p[i++] = v;
    genRunOp(code, p);
}

// Every pixel of buffer k has colour c.
inline bool uniform(int k, Rgb c) {
    for (size_t i = 0; i < buf(k).size(); i += 3)
        if (buf(k)[i] != c[0] || buf(k)[i + 1] != c[1] || buf(k)[i + 2] != c[2]) return false;
    return true;
}
