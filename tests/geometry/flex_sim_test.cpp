// FLEX simulation: the integration, forces, contacts, the attempts and jitter, the scene frame's
// iterations, and the fast contact search against the pairwise one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "geometry/flex.h"
#include "geometry/geometry.h"
#include "pack/report.h"
#include "support/flex_scene.h"

namespace {

// A lone FLEX icosahedron (12 points) with the given values, object 0 of a scene of its own.
Scene3D loneBody(const float values[FLEX_VALUE_COUNT], int32_t level = 0) {
    // The level picks the icosphere: 12 points at level 0, 42 at level 1, 162 at level 2. The
    // centre sits at z = 5, so tests that measure from the centre have to subtract 5.
    Scene3D scene;
    scene.objects.push_back(flexSphereObject(level, {0, 0, 5}));
    // The flag is set before setupFlex because setupFlex clears it again when the mesh cannot be
    // used.
    scene.objects[0].flexible = 1;
    setupFlex(scene.objects[0], values);
    // objectCount is a field of its own and does not follow the vector, so it is set by hand after
    // each push_back.
    scene.objectCount = 1;
    return scene;
}

// Fills the whole array from FLEX_TEST_VALUES first, so a test names only what it changes. Each
// key is used directly as an index into out, and when a key is listed twice the later value wins.
void valuesWith(float out[FLEX_VALUE_COUNT], std::initializer_list<std::pair<FlexValue, float>> changes) {
    for (int k = 0; k < FLEX_VALUE_COUNT; k++) out[k] = FLEX_TEST_VALUES[k];
    for (auto [k, v] : changes) out[k] = v;
}

// The contact list, the search switch and the warnings live in state reached through flexSim() and
// reportState(), shared by all tests in the process. SetUp clears it and mutes standard error,
// since some tests provoke a warning; TearDown switches the output back on for the suites that
// follow.
class FlexSim : public ::testing::Test {
protected:
    void SetUp() override {
        flexReset();
        reportReset();
        reportState().toStandardError = false;
    }
    void TearDown() override { reportState().toStandardError = true; }
};

// The half-step increments enter the sum at half size: one attempt under a constant acceleration
// a gives 0.75 a dt in velocity and 5/12 a dt² in position.
TEST_F(FlexSim, OneStepUnderGravityAdvancesThreeQuarters) {
    float v[FLEX_VALUE_COUNT];
    // With stiffness, damping and drag at 0 only gravity acts. Mass 2 is not a factor in the
    // expected values below, which shows that the gravity value is an acceleration and not a
    // force.
    valuesWith(v, {{FLEX_STIFFNESS, 0}, {FLEX_DAMPING, 0}, {FLEX_DRAG, 0}, {FLEX_MASS, 2}, {FLEX_GRAVITY_Z, -3}});
    Scene3D scene = loneBody(v);
    const std::vector<Vector3> start = scene.objects[0].flex[0].positions;
    const float dt = 0.02f;
    flexStep(scene, 0, dt);
    const FlexState& f = scene.objects[0].flex[0];
    for (int32_t i = 0; i < f.controlVertexCount; i++) {
        // Worked through for a = -3 and dt = 0.02: velocity 0.75 x -3 x 0.02 = -0.045, position
        // 5/12 x -3 x 0.0004 = -0.0005.
        EXPECT_NEAR(f.motion[size_t(i)].velocity.z, 0.75f * -3 * dt, 1e-7f);
        EXPECT_NEAR(f.positions[size_t(i)].z - start[size_t(i)].z, 5.0f / 12 * -3 * dt * dt, 1e-6f);
        EXPECT_EQ(f.motion[size_t(i)].velocity.x, 0);
    }
}

TEST_F(FlexSim, MassZeroMeansNoForceResponse) {
    for (float mass : {0.0f, -1.0f}) {
        float v[FLEX_VALUE_COUNT];
        valuesWith(v, {{FLEX_MASS, mass}, {FLEX_GRAVITY_Z, -3}});
        Scene3D scene = loneBody(v);
        FlexState& f = scene.objects[0].flex[0];
        // A zero or negative mass is stored as 0 together with an inverse of 0, so multiplying any
        // force by the inverse gives no acceleration.
        EXPECT_EQ(f.mass, 0);
        EXPECT_EQ(f.inverseMass, 0);
        f.positions[0].x += 0.3f;  // a stretched spring pulls nothing either
        f.motion[1].velocity = {0.5f, 0, 0};
        const std::vector<Vector3> start = f.positions;
        flexStep(scene, 0, 0.01f);
        EXPECT_EQ(f.motion[0].velocity.x, 0);
        EXPECT_EQ(f.motion[1].velocity.x, 0.5f);
        // The velocity stays at 0.5, yet the point covers only 0.75 x 0.5 x 0.01 = 0.00375 of the
        // full 0.005.
        EXPECT_NEAR(f.positions[1].x, start[1].x + 0.75f * 0.5f * 0.01f, 1e-6f);  // the same 3/4
    }
}

TEST_F(FlexSim, SpringPullsStretchedPointsTogether) {
    float v[FLEX_VALUE_COUNT];
    valuesWith(v, {{FLEX_GRAVITY_Z, 0}, {FLEX_DRAG, 0}, {FLEX_DAMPING, 0}});
    Scene3D scene = loneBody(v);
    SceneObject& o = scene.objects[0];
    const Vector3 outward = o.flex[0].positions[0];
    // Moves point 0 a tenth of its distance from the centre (0, 0, 5) further out, which stretches
    // the springs attached to it.
    o.flex[0].positions[0] = vec3Add(outward, Vector3{outward.x * 0.1f, outward.y * 0.1f, (outward.z - 5) * 0.1f});
    evaluateFlexForces(o, 0);
    const Vector3 F = o.flex[0].motion[0].force;
    EXPECT_LT(vec3Dot(F, vec3Sub(outward, Vector3{0, 0, 5})), 0);  // back toward the centre
    Vector3 total;
    for (const FlexMotion& m : o.flex[0].motion) total = vec3Add(total, m.force);
    // Each spring pulls its two ends equally and oppositely, so the sum over the body cancels up
    // to rounding. Gravity, drag and damping are 0 above because they would leave a remainder.
    EXPECT_LT(vec3Length(total), 1e-2f);  // springs only move force around
}

// Two control points at one position (a split vertex, as texture seams make) are the same point
// of the mesh, never a contact.
TEST_F(FlexSim, SplitVerticesNeverCollide) {
    std::vector<Vector3> p;
    std::vector<Triangle> t;
    meshIcosphere(0, 1, p, t);
    p.push_back(p[0]);  // vertex 12 is a copy of vertex 0, used by half of 0's faces
    int used = 0;
    for (Triangle& tri : t) {
        // The count rises only for faces that contain vertex 0, because && stops before used++ on
        // the others. Five faces meet there, so those counted 0, 2 and 4 move to vertex 12 and two
        // keep vertex 0.
        if ((tri.a == 0 || tri.b == 0 || tri.c == 0) && used++ % 2 == 0) {
            if (tri.a == 0) tri.a = 12;
            if (tri.b == 0) tri.b = 12;
            if (tri.c == 0) tri.c = 12;
        }
    }
    Scene3D scene;
    scene.objects.push_back(flexMeshObject("SPLIT", p, t));
    scene.objects[0].flexible = 1;
    setupFlex(scene.objects[0], FLEX_TEST_VALUES);
    scene.objectCount = 1;
    // A mesh refused by setupFlex would also produce no contacts, so the test first makes sure
    // that the body really is flexible.
    ASSERT_EQ(scene.objects[0].flexible, 1);
    collectFlexContacts(scene, 0);
    EXPECT_EQ(flexSim().contactCount, 0);
}

// Points closer than twice the radius touch each other in every attempt: after the fifth the
// step keeps its start positions and only the velocities change.
TEST_F(FlexSim, SelfCollidingBodyJittersAndStays) {
    float v[FLEX_VALUE_COUNT];
    // Points touch below twice the radius, here 3, while no two points of the unit sphere are more
    // than 2 apart. The contact list therefore fills up to its cap.
    valuesWith(v, {{FLEX_RADIUS, 1.5f}, {FLEX_GRAVITY_Z, 0}});
    Scene3D scene = loneBody(v);
    FlexState& f = scene.objects[0].flex[0];
    for (FlexMotion& m : f.motion) m.velocity = {0.3f, -0.2f, 0.1f};
    const std::vector<Vector3> start = f.positions;
    flexStep(scene, 0, 0.01f);
    EXPECT_EQ(flexSim().contactCount, FLEX_MAX_CONTACTS);
    // The comparison is exact: the start positions have to be put back as they were, not
    // recomputed.
    for (size_t i = 0; i < start.size(); i++) EXPECT_TRUE(vec3Equal(f.positions[i], start[i]));
    bool changed = false;
    for (const FlexMotion& m : f.motion) changed |= m.velocity.x != 0.3f;
    EXPECT_TRUE(changed);
}

// A body alone touching itself, searched pair by pair before any other object's points were
// ever put in columns (found by the fuzzer: the empty columns were offset from a null pointer).
TEST_F(FlexSim, LoneSelfTouchingBodySearchedPairByPair) {
    float v[FLEX_VALUE_COUNT];
    valuesWith(v, {{FLEX_RADIUS, 1.5f}, {FLEX_GRAVITY_Z, 0}});
    Scene3D scene = loneBody(v);
    flexSim().plainSearch = true;
    collectFlexContacts(scene, 0);
    const int32_t plain = flexSim().contactCount;
    flexSim().plainSearch = false;
    collectFlexContacts(scene, 0);
    EXPECT_EQ(plain, FLEX_MAX_CONTACTS);
    EXPECT_EQ(flexSim().contactCount, plain);
}

struct NoneCase {
    const char* what;
    bool bodyNone, boxNone;
    bool touches;
};
// The first row is the control: the same placement does touch, so the missing contacts in the
// other rows come from the flag alone.
const NoneCase kNoneCases[] = {{"both take part", false, false, true},
                               {"body NONE", true, false, false},
                               {"box NONE", false, true, false}};

TEST_F(FlexSim, NoneObjectsNeitherCollideNorAreCollidedWith) {
    for (const NoneCase& c : kNoneCases) {
        SCOPED_TRACE(c.what);
        // In a drop scene object 0 is the box and object 1 the flexible body.
        Scene3D scene = flexDropScene(0, FLEX_TEST_VALUES, 0.5f);  // reaching into the box
        scene.objects[1].flexNone = c.bodyNone;
        scene.objects[0].flexNone = c.boxNone;
        collectFlexContacts(scene, 1);
        EXPECT_EQ(flexSim().contactCount > 0, c.touches);
    }
}

TEST_F(FlexSim, BoxContactNormals) {
    Scene3D scene = flexDropScene(0, FLEX_TEST_VALUES, 0.9f);
    FlexState& f = scene.objects[1].flex[0];
    const float r = f.radius;
    f.positions[0] = {0.5f, -0.3f, -0.5f};      // deep inside on every axis
    f.positions[1] = {0.5f, -0.3f, r * 0.5f};   // resting on the top face
    f.positions[2] = {-2 - r * 0.5f, 0, -0.5f};  // against the low x side
    // The other nine points are parked out of the box's reach. They all share one position, which
    // counts as the same point and never as a contact, so exactly three contacts remain, in vertex
    // order.
    for (size_t i = 3; i < f.positions.size(); i++) f.positions[i] = {0, 0, 10};
    collectFlexContacts(scene, 1);
    ASSERT_EQ(flexSim().contactCount, 3);
    const FlexContact* c = flexSim().contacts;
    // A face contact has exactly 1 or -1 on the axis of its face and small random jitter on the
    // other two. The point deep inside is near no face, so all three of its components are jitter.
    // The two exact components are left out here and checked below.
    for (float n : {c[0].normal.x, c[0].normal.y, c[0].normal.z, c[1].normal.x, c[1].normal.y, c[2].normal.y,
                    c[2].normal.z}) {
        EXPECT_GE(n, -0.025f);
        EXPECT_LT(n, 0.025f);
    }
    EXPECT_EQ(c[1].normal.z, 1);
    EXPECT_EQ(c[2].normal.x, -1);
    // A box has no vertex to name, so otherVertex is -1 and only the object index identifies what
    // was touched.
    EXPECT_EQ(c[0].otherVertex, -1);
    EXPECT_EQ(c[0].object, 0);
}

// Moving in, a point is reflected and pushed out; moving out, it is pushed further: the rule
// that adds energy. A touched flexible body gets the opposite normal.
TEST_F(FlexSim, ContactResponse) {
    Scene3D scene = flexDropScene(0, FLEX_TEST_VALUES, 5);
    scene.objects.push_back(flexSphereObject(0, {0, 0, 8}));
    scene.objects[2].flexible = 1;
    setupFlex(scene.objects[2], FLEX_TEST_VALUES);
    scene.objectCount = 3;
    FlexSimState& s = flexSim();
    // The list is written by hand to get exact normals without jitter. applyFlexContacts works
    // from this list alone; the bodies themselves are far apart.
    s.contactCount = 2;
    s.contacts[0] = {0, -1, 0, {0, 0, 1}};
    s.contacts[1] = {1, 4, 2, {0, 0, 1}};
    // These references are taken only after the push_back above, which may move the objects in
    // memory.
    FlexState& a = scene.objects[1].flex[0];
    FlexState& b = scene.objects[2].flex[0];
    a.motion[0].velocity = {1, 0, -2};
    a.motion[1].velocity = {0, 0, 0.5f};
    b.motion[4].velocity = {0, 0, 0.5f};
    const float k = a.bounce;
    applyFlexContacts(scene, 1);
    // With v·n = -2 the rule is v - 2k(v·n - k)n. For k = 1 that would give -2 + 6 = 4: reflected
    // and pushed out. The tangential x speed stays as it was.
    EXPECT_FLOAT_EQ(a.motion[0].velocity.z, -2 - 2 * k * (-2 - k));
    EXPECT_FLOAT_EQ(a.motion[0].velocity.x, 1);
    // Already moving out at 0.5, the point still gains k(k + 0.5); for k = 1 it would leave at 2.
    EXPECT_FLOAT_EQ(a.motion[1].velocity.z, 0.5f + k * (k + 0.5f));
    EXPECT_FLOAT_EQ(b.motion[4].velocity.z, 0.5f + 2 * k * (-0.5f - k));  // n is (0, 0, -1) for it
    // The normal is turned over in the stored contact itself, so a list is good for one
    // application and has to be collected again before the next.
    EXPECT_EQ(s.contacts[1].normal.z, -1);
}

TEST_F(FlexSim, BoxesOverlap) {
    Scene3D scene = flexDropScene(0, FLEX_TEST_VALUES, 0.5f);
    EXPECT_TRUE(flexBoxesOverlap(scene, 1, 0));
    // A body overlaps itself, which is what lets the search for self-contact run. The NONE flag
    // switches off even that.
    EXPECT_TRUE(flexBoxesOverlap(scene, 1, 1));
    scene.objects[1].flexNone = 1;
    EXPECT_FALSE(flexBoxesOverlap(scene, 1, 1));
    // The flag is cleared again so that only the dummy mark on the box can explain the next
    // result.
    scene.objects[1].flexNone = 0;
    scene.objects[0].dummy = 1;
    EXPECT_FALSE(flexBoxesOverlap(scene, 1, 0));
    Scene3D apart = flexDropScene(0, FLEX_TEST_VALUES, 3);
    EXPECT_FALSE(flexBoxesOverlap(apart, 1, 0));
}

TEST_F(FlexSim, FrameIterationsAndStepClamp) {
    // Both helpers reset the simulation before building their scene, so every run starts from the
    // same state and the results can be compared byte for byte.
    auto run = [](int32_t frameStep, bool visible) {
        flexReset();
        Scene3D scene = flexDropScene(1, FLEX_TEST_VALUES, 3);
        scene.objects[1].visible = visible;
        flexStepScene(scene, frameStep);
        return scene.objects[1].flex[0].positions;
    };
    auto byHand = [](int32_t steps, float dt) {
        flexReset();
        Scene3D scene = flexDropScene(1, FLEX_TEST_VALUES, 3);
        for (int k = 0; k < steps; k++) flexStep(scene, 1, dt);
        return scene.objects[1].flex[0].positions;
    };
    auto same = [](const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
        return std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)) == 0;
    };
    const std::vector<Vector3> start = byHand(0, 0);
    EXPECT_TRUE(same(run(0, true), start));
    EXPECT_TRUE(same(run(-3, true), start));
    // The step is 0.005 per tick, so 2 ticks give 0.01, while 9 ticks would give 0.045 and are
    // held at 0.02. A visible body takes 20 such steps and an invisible one 6; zero or negative
    // ticks take none.
    EXPECT_TRUE(same(run(2, true), byHand(20, 0.01f)));
    EXPECT_TRUE(same(run(9, true), byHand(20, 0.02f)));
    EXPECT_TRUE(same(run(1, false), byHand(6, 0.005f)));
}

TEST_F(FlexSim, NonFiniteStepKeepsTheLastFiniteState) {
    float v[FLEX_VALUE_COUNT];
    valuesWith(v, {{FLEX_STIFFNESS, 1e30f}});
    Scene3D scene = loneBody(v);
    FlexState& f = scene.objects[0].flex[0];
    f.positions[0].x += 0.5f;
    const std::vector<Vector3> start = f.positions;
    // Every one of the three steps overflows and is thrown away, yet only one warning may be
    // reported. The positions return to the start and the velocities are cleared.
    for (int k = 0; k < 3; k++) flexStep(scene, 0, 0.02f);
    for (size_t i = 0; i < start.size(); i++) EXPECT_TRUE(vec3Equal(f.positions[i], start[i]));
    for (const FlexMotion& m : f.motion) EXPECT_EQ(vec3Length(m.velocity), 0);
    EXPECT_EQ(reportState().warnings, 1);
}

// The grid search (and the search along x for points too far apart for a grid) must give the
// pairwise rule's list exactly: same contacts, same order, the same normals to the bit and the
// same cut at the cap.
TEST_F(FlexSim, GridSearchMatchesThePairwiseRule) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE(round);
        float v[FLEX_VALUE_COUNT];
        valuesWith(v, {{FLEX_RADIUS, 0.02f + 0.1f * (u(rng) + 1)}});
        Scene3D scene = flexDropScene(2, v, 0.8f);
        // A rigid mesh in vertex mode beside the box, and a second body, both overlapping.
        SceneObject mesh = flexSphereObject(1, {0.5f, 0, 0.5f});
        mesh.flexBoxMode = 0;
        scene.objects.push_back(mesh);
        scene.objects.push_back(flexSphereObject(2, {0.3f, 0.2f, 1.2f}));
        scene.objects[3].flexible = 1;
        setupFlex(scene.objects[3], v);
        scene.objectCount = 4;
        for (Vector3& p : scene.objects[1].flex[0].positions) p = vec3Add(p, Vector3{u(rng) * 0.3f, u(rng) * 0.3f, u(rng) * 0.3f});
        if (round % 4 == 0) scene.objects[1].flex[0].positions[5].x = NAN;
        // A body blowing up: a few points thrown far, too far apart for a grid, and one not finite.
        if (round % 4 == 1 || round % 4 == 2) {
            FlexState& thrown = scene.objects[round % 4 == 1 ? 1 : 3].flex[0];
            for (int k = 0; k < 6; k++) thrown.positions[size_t(7 + 11 * k)] = Vector3{u(rng) * 1e33f, u(rng) * 1e30f, u(rng) * 1e32f};
            thrown.positions[3].z = INFINITY;
            computeFlexBounds(scene.objects[3]);
        }
        computeFlexBounds(scene.objects[1]);
        for (int32_t object : {0, 2, 3}) {
            for (int32_t k = 0; k < 4; k++) scene.objects[size_t(k)].flexNone = k != 1 && k != object;
            flexSim().plainSearch = true;
            flexSeed(3);
            collectFlexContacts(scene, 1);
            std::vector<FlexContact> plain(flexSim().contacts, flexSim().contacts + flexSim().contactCount);
            flexSim().plainSearch = false;
            flexSeed(3);
            collectFlexContacts(scene, 1);
            ASSERT_EQ(flexSim().contactCount, int32_t(plain.size()));
            for (size_t c = 0; c < plain.size(); c++) {
                const FlexContact& g = flexSim().contacts[c];
                ASSERT_EQ(g.vertex, plain[c].vertex);
                ASSERT_EQ(g.otherVertex, plain[c].otherVertex);
                ASSERT_EQ(g.object, plain[c].object);
                ASSERT_EQ(std::memcmp(&g.normal, &plain[c].normal, sizeof(Vector3)), 0);
            }
        }
    }
}

}  // namespace

namespace {

// changes only refers to its list and does not own it. The lists stay alive because the table
// below is initialised at namespace scope; a case assigned from a temporary would be left with a
// dangling one.
struct StableCase {
    const char* what;
    std::initializer_list<std::pair<FlexValue, float>> changes;
    float fps;
    bool stable;
    const char* mentions;
};
// Stiffness is judged per unit mass: 4000 is refused at 15 frames per second, but with mass 2 it
// counts as 2000 and passes. A rate between the measured ones is judged as the slower one, so 24
// is held to the limits of 15.
const StableCase kStableCases[] = {
    {"test values at 15", {}, 15, true, ""},
    {"test values at 60", {}, 60, true, ""},
    {"stiff at 15", {{FLEX_STIFFNESS, 4000}}, 15, false, "value 1 (stiffness) 4000 per unit mass"},
    {"stiff at 30", {{FLEX_STIFFNESS, 4000}}, 30, true, ""},
    {"stiff but heavy at 15", {{FLEX_STIFFNESS, 4000}, {FLEX_MASS, 2}, {FLEX_DRAG, 2}, {FLEX_DAMPING, 8}}, 15, true, ""},
    {"24 fps judged as 15", {{FLEX_STIFFNESS, 4000}}, 24, false, "at 15 frames per second"},
    {"low bounce", {{FLEX_BOUNCE, 0.3f}}, 30, false, "value 3 (bounce) 0.3 is outside 0.6 ... 2"},
    {"no mass", {{FLEX_MASS, 0}}, 30, false, "value 4 (mass)"},
    {"little drag", {{FLEX_DRAG, 0.1f}}, 60, false, "value 5 (drag)"},
    {"strong gravity", {{FLEX_GRAVITY_Z, -3}}, 60, false, "value 8 (gravity z)"},
    {"floating", {{FLEX_GRAVITY_Z, 0}}, 60, true, ""},
    {"wind and shape do not count", {{FLEX_GRAVITY_X, 0.2f}, {FLEX_TENSION, 9}, {FLEX_POINTS, 33}}, 60, true, ""},
};

TEST(FlexStable, MeasuredRanges) {
    for (const StableCase& c : kStableCases) {
        SCOPED_TRACE(c.what);
        float v[FLEX_VALUE_COUNT];
        valuesWith(v, c.changes);
        std::string message;
        EXPECT_EQ(flexParametersStable(v, c.fps, message), c.stable) << message;
        EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
        // A message is written exactly when the values are refused.
        EXPECT_EQ(message.empty(), c.stable);
    }
}

// The radius that made the measured sphere touch itself is refused for its edge length, and a
// body larger than the measured ones is refused.
TEST(FlexStable, RadiusAndSizeOfTheBody) {
    Scene3D scene = flexDropScene(2, FLEX_TEST_VALUES, 3);
    const float edge = flexShortestEdge(scene.objects[1]);
    EXPECT_GT(edge, 0.2f);
    float v[FLEX_VALUE_COUNT];
    std::string message;
    valuesWith(v, {{FLEX_RADIUS, 0.08f}});
    EXPECT_TRUE(flexParametersStable(v, 30, message, edge)) << message;
    // Points touch below twice the radius: 0.08 gives 0.16, under the shortest edge of more than
    // 0.2, while 0.15 gives 0.3 and is refused.
    valuesWith(v, {{FLEX_RADIUS, 0.15f}});
    EXPECT_FALSE(flexParametersStable(v, 30, message, edge));
    EXPECT_NE(message.find("value 9 (radius)"), std::string::npos) << message;
    // 162 and 642 are the point counts of icospheres at levels 2 and 3. An edge length of 0 does
    // not cause the radius to be refused.
    EXPECT_TRUE(flexParametersStable(FLEX_TEST_VALUES, 30, message, 0, 162)) << message;
    EXPECT_FALSE(flexParametersStable(FLEX_TEST_VALUES, 30, message, 0, 642));
    EXPECT_NE(message.find("642 control points"), std::string::npos) << message;
}

}  // namespace
