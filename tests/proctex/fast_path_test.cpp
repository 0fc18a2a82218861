// The vectorised colour operations against a plain, pixel-by-pixel reading of their rules, over
// random pictures and parameters that include negative, huge and NaN values.
#include <cmath>
#include <limits>

#include "geometry/nearest.h"
#include "proctex/gen_internal.h"
#include "proctex/op_table.h"
#include "proctex_fixture.h"

namespace {
// NaN fails the first test, so v != v must catch it before the cast; infinity ends at 255. What
// reaches the cast lies between 0 and 255, so 254.99 gives 254.
uint8_t clampRef(float v) {
    if (v >= 255.0f) return 255;
    if (v <= 0.0f || v != v) return 0;
    return uint8_t(int32_t(v));
}
// Keeps the low byte instead of clamping: 300 becomes 44 and -3 becomes 253. NaN and numbers
// outside int32 truncate to INT32_MIN, whose low byte is 0.
uint8_t lowRef(float v) { return uint8_t(uint32_t(genTrunc(v)) & 255u); }

// The rule of one colour operation for one channel value (a, b or s) of channel ch.
uint8_t reference(int code, uint8_t a, uint8_t b, int ch, const float* p) {
    // Only the mixes read these as weights; for operations 20, 22 and 24 the slots p[2] to p[4]
    // hold one parameter per channel.
    float wa = p[3], wb = p[4];
    switch (code) {
    case 10: return clampRef(float(a) * wa + float(b) * wb);
    case 11: return clampRef(float(a * b) * (0.00392156862745f * wa * wb));
    // The weights decide the comparison, but the unweighted value is returned: a = 100 with weight
    // 1 against b = 60 with weight 2 compares 120 <= 100 and keeps 100. A NaN product also keeps
    // a.
    case 13: return float(b) * wb <= float(a) * wa ? b : a;
    case 14: return float(a) * wa <= float(b) * wb ? b : a;
    case 15: return uint8_t(lowRef(float(a) * wa) ^ lowRef(float(b) * wb));
    case 16: return uint8_t(lowRef(float(a) * wa) | lowRef(float(b) * wb));
    case 17: return uint8_t(lowRef(float(a) * wa) & lowRef(float(b) * wb));
    case 20: return clampRef(float(a) * p[2 + ch]);
    case 22: {
        // The sum needs 64 bits, since a parameter near either end of int32 could overflow it. A
        // parameter of 1e10 truncates to INT32_MIN and so gives 0, not 255.
        int64_t v = int64_t(a) + genTrunc(p[2 + ch]);
        return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    case 24: return lowRef(127.5f * (1.0f + std::sin(float(a) * p[2 + ch] * 3.1415927f)));
    case 30: return uint8_t(255 - a);
    case 32: {
        uint32_t n = uint32_t(genTrunc(p[2]));
        // For n from 0 to 8 this rotates the byte: 0x81 with n = 3 gives 0x08 | 0x04 = 0x0C. Other
        // counts need not rotate: n = 9 shifts by 9 and 31, which leaves 0.
        uint32_t left = n & 31u, right = (8u - n) & 31u;  // the processor's shift counts
        return uint8_t((uint32_t(a) << left) | (uint32_t(a) >> right));
    }
    default: return 0;
    }
}

bool isMix(int code) { return code >= 10 && code <= 17; }

const float kNasty[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.75f, -0.3f, 255.0f, 300.0f, -300.0f, 1e10f, -1e10f, 3.0f, 8.0f, 9.0f,
                        -7.0f, 33.0f, 1e-3f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()};
}  // namespace

TEST(FastPaths, ColourOpsMatchTheRules) {
    std::mt19937 rng(77);
    for (int code : {10, 11, 13, 14, 15, 16, 17, 20, 22, 24, 30, 32})
        for (int round = 0; round < 40; round++) {
            int w = 1 << (rng() % 5), h = 1 << (rng() % 5);  // sizes from 1, so short tails are covered
            genStart(w, h);
            randomBuffer(0, rng());
            randomBuffer(1, rng());
            float p[GEN_PARAMS] = {};
            // Half of the parameters come from the list, the others lie between -10 and 9.99. They
            // are drawn before the buffer numbers are set, because the reference needs p[2] as a
            // parameter.
            for (int i = 2; i < 5; i++)
                p[i] = rng() % 2 ? kNasty[rng() % std::size(kNasty)] : float(int(rng() % 2000) - 1000) / 100.0f;
            std::vector<uint8_t> a = buf(0), b = buf(1), expected(a.size());
            for (size_t i = 0; i < a.size(); i++)
                expected[i] = reference(code, a[i], b[i], int(i % 3), p);
            if (isMix(code)) {
                // Mixes take two sources and then the destination. Overwriting p[2] is harmless
                // here, as the reference for mixes reads only p[3] and p[4].
                p[0] = 0; p[1] = 1; p[2] = 2;
            } else {
                p[0] = 0; p[1] = 2;
            }
            genRunOp(code, p);
            ASSERT_EQ(buf(2), expected) << "op " << code << " size " << w << "x" << h << " params " << p[2] << ", "
                                        << p[3] << ", " << p[4];
        }
}

TEST(FastPaths, EqualiseMatchesTheRules) {
    std::mt19937 rng(5);
    for (bool inRange : {false, true})
        for (int round = 0; round < 10; round++) {
            genStart(32, 16);
            // Values stay within 40 to 159, so the range found in the picture differs from the
            // full 0 to 255 and the two variants give different maps.
            for (uint8_t& v : buf(0)) v = uint8_t(40 + rng() % (1 + rng() % 120));
            std::vector<uint8_t> expected(buf(0).size());
            for (int ch = 0; ch < 3; ch++) {
                uint32_t count[256] = {};
                for (size_t i = ch; i < buf(0).size(); i += 3) count[buf(0)[i]]++;
                int lo = 255, hi = 0;
                for (int k = 0; k < 256; k++)
                    if (count[k]) { lo = std::min(lo, k); hi = std::max(hi, k); }
                float c = inRange ? float(lo) : 0.0f;
                // The 512 is the pixel count of 32x16. The counts of a channel add up to it, so
                // the running sum ends near hi, or near 255 for the full range.
                float step = inRange ? float(hi - lo) / 512.0f : 255.0f / 512.0f;
                uint8_t map[256];
                for (int k = 0; k < 256; k++) {
                    c = c + float(count[k]) * step;
                    map[k] = uint8_t(nearest(c));
                }
                for (size_t i = ch; i < buf(0).size(); i += 3) expected[i] = map[buf(0)[i]];
            }
            // Source and destination are the same buffer, so the expected picture has to be
            // complete before this call.
            runOp(inRange ? 26 : 25, {0, 0});  // in place
            ASSERT_EQ(buf(0), expected);
        }
}

TEST(FastPaths, MedianNetworkSelectsWhatTheListSelects) {
    std::mt19937 rng(9);
    for (int round = 0; round < 200000; round++) {
        uint8_t n[9];
        int spread = 1 + int(rng() % 256);  // small spreads give many equal values
        for (uint8_t& v : n) v = uint8_t(rng() % spread);
        ASSERT_EQ(genMedianNetwork(n), genMedianList(n));
    }
}

TEST(FastPaths, RowFiltersMatchThePixelByPixelRules) {
    std::mt19937 rng(13);
    for (int code : {31, 33, 34, 35, 36, 39, 48, 50, 51})
        for (int w : {1, 2, 4, 32})
            for (int h : {1, 2, 16}) {
                genStart(w, h);
                randomBuffer(0, rng());
                // Each value builds on the already smoothed one three bytes earlier, the same
                // channel of the previous pixel: 200 is followed by 100 to 107, and later values
                // settle at 14 or less.
                if (rng() % 2)  // also smooth pictures, where the edge operations give mid values
                    for (size_t i = 3; i < buf(0).size(); i++) buf(0)[i] = uint8_t(buf(0)[i - 3] / 2 + rng() % 8);
                runOp(code, {0, 1});
                // The literal version reads the same source but writes to buffer 2, so both
                // results remain for the comparison.
                float p[GEN_PARAMS] = {0, 2};
                genFilter3x3Literal(GenOp(code), p);
                ASSERT_EQ(buf(1), buf(2)) << "op " << code << " size " << w << "x" << h;
            }
}
