#pragma once
// nearest(x): a real rounded to the nearest 32-bit integer, halves to the even neighbour. Every
// value the show calls "rounded" goes through it; values beyond the int32 range saturate.
#include <cmath>
#include <cstdint>

inline int32_t nearest(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return int32_t(std::nearbyint(x));  // default rounding mode: to nearest, ties to even
}
