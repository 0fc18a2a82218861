// Object placement on a real GL context: the matrices placeObject leaves, the rotation track
// evaluation, and a frame of a keyframed hierarchy drawn with it.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "geometry/geometry.h"
#include "model3ds/model3ds.h"
#include "model3ds/writer3ds.h"
#include "render/placement.h"
#include "support/gl_context.h"
#include "support/golden.h"

namespace {

Matrix4 modelview() {
    Matrix4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
    return m;
}

// Where the current modelview matrix takes point p.
// placeObject onto the GL's current modelview matrix, as a draw would load it.
void glPlace(const Scene3D& s, int32_t i, int32_t time, bool own, bool inverse) {
    Matrix4 m = modelview();
    placeObject(m, s, i, time, own, inverse);
    glLoadMatrixf(m.m);
}

Vector3 placed(const Vector3& p) { return matTransformPoint(p, matTranspose(modelview())); }

SceneObject keyed(const std::string& name, const std::string& parent, Vector3 pos, float angle, float scale) {
    SceneObject o = meshDefaults(name);
    o.parentName = parent;
    keyListInit(o.positionTrack, 1);
    keyListAppend(o.positionTrack, 0, 0.5f, pos.x, pos.y, pos.z);
    keyListInit(o.scaleTrack, 1);
    keyListAppend(o.scaleTrack, 0, 0.5f, scale, scale, scale);
    o.rotationTrack.keys = {RotationKey{0, quatFromAxisAngle(angle, 0, 0, 1)}};
    o.rotationTrack.capacity = o.rotationTrack.count = 1;
    return o;
}

void expectNear(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

Scene3D sampleModel(const std::string& name) {
    std::ifstream in(std::string(TOVEXA_SOURCE_DIR) + "/demo/models/" + name + ".scene");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes = compile3dsDescription(text.str(), name + ".scene", errors);
    EXPECT_TRUE(errors.empty()) << name;
    Scene3D s;
    load3dsSceneFromBytes(bytes, name + ".3DS", s);
    return s;
}

void beginFrame(Vector3 eye, Vector3 up) {
    glViewport(0, 0, 160, 120);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 160.0 / 120.0, 1, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, 0, 0, 0, up.x, up.y, up.z);
}

// Every mesh of the scene placed at time, in a colour per object (lit by its normals when lit).
void drawObjects(const Scene3D& s, int32_t time, bool lit) {
    const float colours[6][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}};
    for (size_t i = 0; i < s.objects.size(); i++) {
        const SceneObject& o = s.objects[i];
        if (o.dummy) continue;
        glPushMatrix();
        glPlace(s, int32_t(i), time, true, false);
        glColor3fv(colours[i % 6]);
        glBegin(GL_TRIANGLES);
        for (const Triangle& t : o.triangles)
            for (int k = 0; k < 3; k++) {
                if (lit) glNormal3fv(&o.normals[t[k]].x);
                glVertex3fv(&o.positions[t[k]].x);
            }
        glEnd();
        glPopMatrix();
    }
}

class Placement : public testing::Test {
protected:
    void SetUp() override {
        if (!testGlContext(160, 120)) GTEST_SKIP() << "no X display";
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

}  // namespace

TEST_F(Placement, ThreeLevelChainAppliesAncestorsFirstWithoutTheirLocalMatrices) {
    Scene3D s;
    s.objects.push_back(keyed("CHILD", "PARENT", {1, 0, 0}, 0, 1));
    s.objects.push_back(keyed("PARENT", "GRAND", {0, 5, 0}, 0, 2));
    s.objects.push_back(keyed("GRAND", "", {10, 0, 0}, 0, 1));
    s.objects[2].pivot = {100, 100, 100};  // an ancestor's own pivot must not be applied
    s.objects[0].pivot = {0, 0, -3};       // the object's own pivot is
    s.objectCount = 3;
    sceneLinkParents(s);
    glPlace(s, 0, 0, true, false);
    // child origin: pivot (0,0,-3), +(1,0,0), scaled 2 by the parent, +(0,5,0), +(10,0,0)
    expectNear(placed({0, 0, 0}), {12, 5, -6});
    glLoadIdentity();
    glPlace(s, 0, 0, false, false);
    expectNear(placed({0, 0, 0}), {12, 5, 0});
}

TEST_F(Placement, UnknownParentAndLoopingParents) {
    Scene3D s;
    s.objects.push_back(keyed("LONE", "NOBODY", {3, 0, 0}, 0, 1));
    s.objects.push_back(keyed("A", "B", {1, 0, 0}, 0, 1));
    s.objects.push_back(keyed("B", "A", {1, 0, 0}, 0, 1));
    sceneLinkParents(s);
    glPlace(s, 0, 0, true, false);
    expectNear(placed({0, 0, 0}), {3, 0, 0});
    glLoadIdentity();
    glPlace(s, 1, 0, true, false);  // returns: the chain is cut at its depth limit
    EXPECT_TRUE(std::isfinite(placed({0, 0, 0}).x));
}

TEST_F(Placement, InverseThenForwardIsTheIdentity) {
    Scene3D s;
    s.objects.push_back(keyed("C", "P", {1, 2, 3}, 0.7f, 1.5f));
    s.objects.push_back(keyed("P", "", {-4, 0, 2}, -1.2f, 0.5f));
    SceneObject& c = s.objects[0];
    c.localMatrix = quatToMatrix(quatFromAxisAngle(0.4f, 1, 0, 0));
    c.localMatrixInverse = matInvertOrthogonal(c.localMatrix);
    c.pivot = {0.5f, -1, 2};
    sceneLinkParents(s);
    glPlace(s, 0, 0, true, true);
    glPlace(s, 0, 0, true, false);
    Matrix4 m = modelview(), id;
    for (int i = 0; i < 16; i++) EXPECT_NEAR(m[i], id[i], 1e-5) << i;
}

// The CPU matrices are the GL stack's to the bit: a camera (z scale, roll, look-at) and a
// placement with parent, local matrix and pivot built both ways over awkward values. Loading
// the CPU result then draws exactly what the step-by-step calls drew.
TEST_F(Placement, CpuMatricesEqualTheGlStackBitForBit) {
    struct Camera { Vector3 eye, target, up; float zScale, roll; };
    const Camera cameras[] = {{{0.3f, -7.1f, 2.9f}, {0.1f, 0.2f, -0.3f}, {0, 0, -1}, 1, 0},
                              {{-13.7f, 4.4f, 0.77f}, {2, 1, 3}, {0.1f, 0.2f, -0.97f}, -1.3f, 37.5f},
                              {{1e-3f, 2e4f, -5}, {0, 0, 0}, {0, 0, -1}, 0.5f, -190}};
    Scene3D s;
    s.objects.push_back(keyed("C", "P", {1.1f, -2.3f, 3.7f}, 0.71f, 1.37f));
    s.objects.push_back(keyed("P", "", {-4.9f, 0.3f, 2.2f}, -1.23f, 0.51f));
    SceneObject& c = s.objects[0];
    c.localMatrix = quatToMatrix(quatFromAxisAngle(0.43f, 0.6f, 0, 0.8f));
    c.localMatrixInverse = matInvertOrthogonal(c.localMatrix);
    c.pivot = {0.53f, -1.7f, 2.1f};
    sceneLinkParents(s);
    for (const Camera& k : cameras) {
        glLoadIdentity();
        glScalef(1, 1, k.zScale);
        glRotatef(k.roll, 0, 0, 1);
        gluLookAt(k.eye.x, k.eye.y, k.eye.z, k.target.x, k.target.y, k.target.z, k.up.x, k.up.y, k.up.z);
        const Matrix4 gl = modelview();
        Matrix4 cpu;
        matScale(cpu, 1, 1, k.zScale);
        matRotateZ(cpu, k.roll);
        matLookAt(cpu, k.eye, k.target, k.up);
        for (int i = 0; i < 16; i++) EXPECT_EQ(cpu[i], gl[i]) << "camera entry " << i;

        // The child placed the way the stack did it: translate, rotate, scale per level.
        glTranslatef(0.25f, 0, -1.5f);  // a COPY offset
        for (const SceneObject* o : {&s.objects[1], &s.objects[0]}) {
            float px = 0, py = 0, pz = 0, sx = 1, sy = 1, sz = 1;
            keyListSpline(o->positionTrack, 0, px, py, pz);
            keyListSpline(o->scaleTrack, 0, sx, sy, sz);
            glTranslatef(px, py, pz);
            glMultMatrixf(quatToMatrix(rotationAt(o->rotationTrack, 0)).m);
            glScalef(sx, sy, sz);
        }
        glMultMatrixf(c.localMatrix.m);
        glTranslatef(c.pivot.x, c.pivot.y, c.pivot.z);
        const Matrix4 glPlaced = modelview();
        matTranslate(cpu, 0.25f, 0, -1.5f);
        placeObject(cpu, s, 0, 0, true, false);
        for (int i = 0; i < 16; i++) EXPECT_EQ(cpu[i], glPlaced[i]) << "placement entry " << i;
    }
}

TEST(RotationAt, EmptyOneTwoAndThreeKeys) {
    RotationTrack empty;
    Quaternion q = rotationAt(empty, 5);
    EXPECT_EQ(q.w, 1);
    EXPECT_EQ(q.z, 0);

    RotationTrack two;
    two.keys = {RotationKey{0, Quaternion{1, 0, 0, 0}}, RotationKey{100, quatFromAxisAngle(PI_F / 2, 0, 0, 1)}};
    two.capacity = two.count = 2;
    Quaternion half = rotationAt(two, 50), expect = quatFromAxisAngle(PI_F / 4, 0, 0, 1);
    EXPECT_NEAR(half.w, expect.w, 1e-6);
    EXPECT_NEAR(half.z, expect.z, 1e-6);
    EXPECT_EQ(rotationAt(two, 150).z, two.keys[1].value.z);
    EXPECT_EQ(rotationAt(two, -10).w, 1);

    RotationTrack three;
    three.keys = {RotationKey{0, Quaternion{1, 0, 0, 0}}, RotationKey{10, quatFromAxisAngle(PI_F / 2, 0, 0, 1)},
                  RotationKey{20, quatFromAxisAngle(PI_F, 0, 0, 1)}};
    three.capacity = three.count = 3;
    buildRotationTangents(three);
    // At a key time the curve passes through the key; between keys it turns steadily about z.
    Quaternion atKey = rotationAt(three, 10);
    EXPECT_NEAR(atKey.w, three.keys[1].value.w, 1e-5);
    EXPECT_NEAR(atKey.z, three.keys[1].value.z, 1e-5);
    float previous = -1;
    for (int t = 0; t <= 20; t++) {
        Quaternion r = rotationAt(three, t);
        float angle = 2 * std::atan2(r.z, r.w);
        EXPECT_GT(angle, previous - 1e-5f) << t;
        previous = angle;
    }
    EXPECT_NEAR(rotationAt(three, 25).z, 1, 1e-6);
}

// The sample show's spinning hierarchy drawn flat-shaded at two times: the moons sit at the ends
// of the arms and swing round with the pivot.
TEST_F(Placement, SpinningHierarchyFrame) {
    Scene3D s = sampleModel("hierarchy");
    TEST_GL_CONTEXT(160, 120);
    for (int time : {0, 60}) {
        beginFrame({0, 0, 12}, {0, 1, 0});  // looking down the z axis onto the x-y plane
        drawObjects(s, time, false);
        std::vector<uint8_t> frame = testGlReadFrame();
        testOutputPng("placement/hierarchy_" + std::to_string(time) + ".png", frame, 160, 120);
        auto at = [&](int x, int y) { return &frame[(size_t(y) * 160 + x) * 4]; };  // top row first
        // Where MOON1 (green, index 2) should be: project its placed centre.
        glPushMatrix();
        glPlace(s, 2, time, true, false);
        GLdouble mv[16], pr[16], wx, wy, wz;
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        glPopMatrix();
        gluProject(3, 0, 0, mv, pr, vp, &wx, &wy, &wz);
        const uint8_t* p = at(int(wx), 119 - int(wy));
        EXPECT_GT(p[1], 200) << "moon 1 at time " << time;
        EXPECT_LT(p[0], 50) << "moon 1 at time " << time;
        EXPECT_GT(at(80, 60)[0], 200) << "hub at the centre";
        // Right of the hub at the start; at frame 60 the pivot has turned about 45 degrees, and a
        // positive key angle turns clockwise seen from +z (the sense of 3D Studio's keys).
        if (time == 0) {
            EXPECT_GT(wx, 110);
        } else {
            EXPECT_GT(wx, 90);
            EXPECT_LT(wy, 45);
        }
    }
}

// Each model of the sample show, lit from the eye with back faces culled: an inside-out mesh
// would vanish, and normals pointing inwards would leave it dark.
TEST_F(Placement, SampleShowModelsFaceOutwards) {
    struct View { const char* name; Vector3 eye; };
    const View views[] = {{"knot", {0, -8, 4}}, {"lights", {0, -9, 7}}, {"hierarchy", {0, -7, 3}}, {"room", {3, -3, 2.5f}}};
    for (const View& v : views) {
        Scene3D s = sampleModel(v.name);
        beginFrame(v.eye, {0, 0, 1});
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_NORMALIZE);
        const float at[4] = {v.eye.x, v.eye.y, v.eye.z, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, at);
        drawObjects(s, 0, true);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        std::vector<uint8_t> frame = testGlReadFrame();
        testOutputPng(std::string("placement/model_") + v.name + ".png", frame, 160, 120);
        int bright = 0;
        for (size_t p = 0; p < frame.size(); p += 4) bright += (frame[p] + frame[p + 1] + frame[p + 2]) > 150;
        EXPECT_GT(bright, 160 * 120 / 50) << v.name;
    }
}

TEST(RotationAt, KeysFarApartDoNotOverflow) {
    RotationTrack two;
    two.keys = {RotationKey{-2000000000, Quaternion{1, 0, 0, 0}},
                RotationKey{2000000000, quatFromAxisAngle(PI_F / 2, 0, 0, 1)}};
    two.capacity = two.count = 2;
    Quaternion half = rotationAt(two, 0), expect = quatFromAxisAngle(PI_F / 4, 0, 0, 1);
    EXPECT_NEAR(half.z, expect.z, 1e-6);
}
