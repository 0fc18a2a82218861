// The golden drop: a FLEX sphere of 42 points falls onto a box for 200 frames of two ticks and
// must stay finite, end resting on the box and match the stored control points. The stored file
// is made on purpose by scripts/update-flex-golden from what this test writes to test-output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pack/report.h"
#include "support/flex_scene.h"

namespace {

constexpr int32_t GOLDEN_FRAMES = 200;
constexpr int32_t GOLDEN_FRAME_TICKS = 2;
constexpr float GOLDEN_TOLERANCE = 1e-3f;
const char* kStored = TOVEXA_TEST_DATA "/flex/drop_200_frames.txt";
const char* kActual = TOVEXA_TEST_OUTPUT "/flex/drop_200_frames.txt";

std::vector<Vector3> readPositions(const char* path) {
    std::vector<Vector3> out;
    std::ifstream in(path);
    Vector3 p;
    while (in >> p.x >> p.y >> p.z) out.push_back(p);
    return out;
}

TEST(FlexGolden, SphereDroppedOnABoxComesToRest) {
    flexReset();
    reportReset();
    Scene3D scene = flexDropScene(1, FLEX_TEST_VALUES, 2.0f);
    const SceneObject& body = scene.objects[1];
    ASSERT_EQ(body.flex[0].controlVertexCount, 42);
    for (int32_t frame = 0; frame < GOLDEN_FRAMES; frame++) flexStepScene(scene, GOLDEN_FRAME_TICKS);
    const std::vector<Vector3>& p = body.flex[0].positions;

    std::filesystem::create_directories(std::filesystem::path(kActual).parent_path());
    {
        std::ofstream out(kActual);
        char line[96];
        for (const Vector3& v : p) {
            std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", v.x, v.y, v.z);
            out << line;
        }
    }
    for (const Vector3& v : p) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_EQ(reportState().warnings, 0);
    const float r = body.flex[0].radius;
    EXPECT_LE(std::fabs(flexLowestSurface(body)), r) << "the body should rest on the top face (z = 0)";

    const std::vector<Vector3> stored = readPositions(kStored);
    ASSERT_EQ(stored.size(), p.size()) << kStored << " missing or of another size; after checking " << kActual
                                       << ", store it with scripts/update-flex-golden";
    float worst = 0;
    for (size_t i = 0; i < p.size(); i++) worst = std::fmax(worst, vec3Length(vec3Sub(p[i], stored[i])));
    EXPECT_LE(worst, GOLDEN_TOLERANCE) << "control points moved from the stored run; compare " << kActual;
}

}  // namespace
