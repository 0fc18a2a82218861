// Key list tangents and evaluation.
#include <gtest/gtest.h>

#include "geometry/keylist.h"

// Checks key lists by building small ones and reading back their tangents and the results of both
// evaluators. A list is initialised with its capacity, then filled in time order, and
// keyListTangents runs last because a middle tangent needs both neighbours. The evaluators write
// x, y and z through references; most cases vary only x.
static KeyList threeKeys(float a, float b, float c) {
    KeyList list;
    keyListInit(list, 3);
    keyListAppend(list, 0, 0.5f, a, 0, 0);
    keyListAppend(list, 60, 0.5f, b, 0, 0);
    keyListAppend(list, 120, 0.5f, c, 0, 0);
    keyListTangents(list);
    return list;
}

// The values are x at times 0, 60 and 120, t is the time asked for, and the last two fields are
// the x expected from each evaluator.
struct KeyCase {
    float v0, v1, v2;
    int32_t t;
    float spline, linear;
};
const KeyCase kKeyCases[] = {
    {0, 10, 0, 30, 5.0f, 5.0f},       // middle tangent 0: h2 = 0.5
    {0, 10, 30, 30, 3.125f, 5.0f},    // middle tangent 15: 5 - 1.875
    {0, 10, 30, 60, 10.0f, 10.0f},    // exactly on a key
    {0, 10, 30, -5, 0.0f, 0.0f},      // before the first key holds it
    {0, 10, 30, 500, 30.0f, 30.0f},   // after the last key holds it
    {0, 10, 30, 120, 30.0f, 30.0f},
};

TEST(KeyList, SplineAndLinearCases) {
    for (const KeyCase& c : kKeyCases) {
        KeyList list = threeKeys(c.v0, c.v1, c.v2);
        // No row expects -1, so an output left unwritten by the spline call shows up.
        float x = -1, y = -1, z = -1;
        keyListSpline(list, c.t, x, y, z);
        EXPECT_FLOAT_EQ(x, c.spline) << "t=" << c.t;
        keyListLinear(list, c.t, x, y, z);
        EXPECT_FLOAT_EQ(x, c.linear) << "t=" << c.t;
    }
}

// The tangent is half the difference of the neighbours, (30 - 0) / 2 = 15, and is not divided by
// the 60 time units between keys. End keys have one neighbour and get 0.
TEST(KeyList, MiddleTangentIsPerIndex) {
    KeyList list = threeKeys(0, 10, 30);
    EXPECT_FLOAT_EQ(list.keys[1].tangent[0], 15.0f);
    EXPECT_FLOAT_EQ(list.keys[0].tangent[0], 0.0f);
    EXPECT_FLOAT_EQ(list.keys[2].tangent[0], 0.0f);
}

TEST(KeyList, AppendBeyondCapacityIsIgnored) {
    KeyList list;
    keyListInit(list, 2);
    // Values 0 and 1 fill the list and 2 to 4 are dropped. Overwriting the last slot would leave 4
    // there.
    for (int i = 0; i < 5; i++) keyListAppend(list, i * 10, 0.5f, float(i), 0, 0);
    EXPECT_EQ(list.count, 2u);
    EXPECT_FLOAT_EQ(list.keys[1].value[0], 1.0f);
}

TEST(KeyList, EmptyLeavesOutputsAndOneKeyHolds) {
    KeyList empty;
    keyListInit(empty, 4);
    float x = 7, y = 8, z = 9;
    keyListSpline(empty, 10, x, y, z);
    EXPECT_EQ(x, 7);
    KeyList one;
    keyListInit(one, 1);
    keyListAppend(one, 100, 0.5f, 1, 2, 3);
    keyListSpline(one, 5000, x, y, z);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(z, 3);
}

TEST(KeyList, TwoKeysBlendLinearly) {
    KeyList list;
    keyListInit(list, 2);
    keyListAppend(list, 0, 0.5f, 0, 100, 0);
    keyListAppend(list, 100, 0.5f, 10, 0, 0);
    float x, y, z;
    // Two keys blend by time alone: a quarter of the way gives 2.5 and 75. A Hermite curve with
    // zero tangents would give x = 1.5625.
    keyListSpline(list, 25, x, y, z);
    EXPECT_FLOAT_EQ(x, 2.5f);
    EXPECT_FLOAT_EQ(y, 75.0f);
}

TEST(KeyList, FarApartTimesDoNotOverflow) {
    KeyList list;
    keyListInit(list, 3);
    // The first and last times are 4000000000 apart, more than an int32_t holds, while neighbours
    // are 2000000000 apart and still fit.
    keyListAppend(list, -2000000000, 0.5f, 0, 0, 0);
    keyListAppend(list, 0, 0.5f, 10, 0, 0);
    keyListAppend(list, 2000000000, 0.5f, 20, 0, 0);
    keyListTangents(list);
    float x = -1, y, z;
    keyListLinear(list, 1000000000, x, y, z);
    EXPECT_FLOAT_EQ(x, 15.0f);
    keyListSpline(list, -1000000000, x, y, z);
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, 10.0f);
}
