// The bump arrays of the set-up: tangent frames whichever bump form the GL offers (the viewer can
// switch forms during the show), the dot3 form's light colours apart from them, and the second
// coordinates that start as the first where the dot3 form draws refraction.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/geometry.h"

namespace {

SceneObject cube() {
    SceneObject o;
    for (int i = 0; i < 8; i++) {
        o.positions.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
        o.texCoords.push_back({float(i) / 8, 0.5f});
    }
    o.vertexCount = 8;
    o.normals.assign(8, Vector3{0, 0, 1});
    o.bumpMapped = 1;
    return o;
}

}  // namespace

TEST(BumpArrays, TangentFramesWhateverTheFormAndColoursApart) {
    for (bool dot3 : {true, false}) {
        SCOPED_TRACE(dot3);
        SceneObject o = cube();
        prepareBumpArrays(o, dot3);
        ASSERT_EQ(o.tangents.size(), 8u);
        ASSERT_EQ(o.binormals.size(), 8u);
        ASSERT_EQ(o.bumpLightColours.size(), 8u);
        ASSERT_EQ(o.texCoords2.size(), 8u);
        const Vector3 &t = o.tangents[0], &b = o.binormals[0];
        EXPECT_NEAR(vec3Length(t), 1, 1e-6);
        EXPECT_NEAR(vec3Length(b), 1, 1e-6);
        EXPECT_NEAR(vec3Dot(t, o.normals[0]), 0, 1e-6);
        EXPECT_NEAR(vec3Dot(t, b), 0, 1e-6);
        // n x normalize(1, 1, 1) for n = +z is (-1, 1, 0) / sqrt 2.
        EXPECT_NEAR(t.x, -std::sqrt(0.5f), 1e-6);
        EXPECT_NEAR(t.y, std::sqrt(0.5f), 1e-6);
        EXPECT_EQ(o.texCoords2[7].u, 0);  // not refractive: the emboss offsets are written each frame
    }
    SceneObject glass = cube();
    glass.refractive = 1;
    prepareBumpArrays(glass, true);
    EXPECT_EQ(glass.texCoords2[7].u, glass.texCoords[7].u);
    SceneObject dummy = cube();
    dummy.dummy = 1;
    prepareBumpArrays(dummy, true);
    EXPECT_TRUE(dummy.tangents.empty());
}
