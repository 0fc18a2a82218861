// Parameters of a texture program come from a file: every operation takes any number, however
// large, small or not a number, without undefined arithmetic (the sanitizer build stops on it).
#include <cmath>
#include <limits>

#include "proctex/op_table.h"
#include "proctex_fixture.h"

TEST(ExtremeParameters, EveryOperationTakesThemWithoutOverflow) {
    const float extremes[] = {-2147483649.0f, 2147483520.0f, -2147483520.0f, 3e38f, -3e38f,
                              std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (const GenOpInfo& op : genOps()) {
        for (int slot = 0; slot < op.paramCount; slot++) {
            if (op.kinds[slot] == GenParamKind::Buffer) continue;
            for (float extreme : extremes) {
                genStart(16, 16);
                randomBuffer(0, 7);
                randomBuffer(1, 8);
                float p[GEN_PARAMS] = {};
                for (int k = 0; k < op.paramCount; k++) p[k] = op.kinds[k] == GenParamKind::Buffer ? float(k % 2) : 3;
                p[slot] = extreme;
                genRunOp(int32_t(op.op), p);
                SCOPED_TRACE(testing::Message() << op.name << " parameter " << slot << " = " << extreme);
                EXPECT_EQ(buf(0).size(), 16u * 16u * 3u);
            }
        }
    }
}

// jitter's bits: everything from 16 up acts as 16 and everything at or below -15 as -15. Numbers
// outside the int32 range read as INT32_MIN, as every integer parameter does.
TEST(ExtremeParameters, JitterBitsActAsTheNearestEnd) {
    const GenOpInfo* jitter = genOpByName("jitter");
    ASSERT_NE(jitter, nullptr);
    struct BitsCase { float bits, same; };
    const BitsCase cases[] = {{-2147483649.0f, -15}, {3e38f, -15}, {-3e38f, -15}, {1e9f, 16}, {-100, -15}};
    for (const BitsCase& c : cases) {
        genStart(32, 32);
        randomBuffer(0, 3);
        runOp(int(jitter->op), {0, 1, 5, c.same});
        const std::vector<uint8_t> expected = buf(1);
        genStart(32, 32);
        randomBuffer(0, 3);
        runOp(int(jitter->op), {0, 1, 5, c.bits});
        EXPECT_TRUE(buf(1) == expected) << "bits " << c.bits;
    }
}
