// The reshape callback and the keyboard on a real GL context.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "render/glcaps.h"
#include "runtime/runtime.h"
#include "support/gl_context.h"

// Calls reshapeView and handleKey directly, with no window loop, and reads the effect back from
// GL, glCaps and runtimeState. Each test needs its GL context first. The settings are shared by
// the whole process, so the keyboard test starts from cleared ones and clears them again at its
// end.
TEST(Reshape, HeightZeroGivesOneRowAndTheFixedAspect) {
    TEST_GL_CONTEXT(320, 240);
    glMatrixMode(GL_MODELVIEW);
    reshapeView(640, 0);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 640);
    EXPECT_EQ(vp[3], 1);
    GLfloat p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    // gluPerspective: p[0] = f / aspect, p[5] = f, with f = cot(22.5 degrees) and aspect 1.3333.
    double f = 1.0 / std::tan(22.5 * 3.14159265358979 / 180.0);
    EXPECT_NEAR(p[5], f, 1e-5);
    EXPECT_NEAR(p[0], f / 1.3333, 1e-5);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);  // the matrix mode is put back
    reshapeView(320, 240);
}

TEST(Keyboard, KeysSwitchOnlyTheirSetting) {
    TEST_GL_CONTEXT(320, 240);
    GlCaps& caps = glCaps();
    caps = GlCaps{};
    runtimeState().statsVisible = false;
    // Keys are case-sensitive: these capitals must change nothing.
    handleKey('B', 0, 0);
    handleKey('D', 0, 0);
    EXPECT_EQ(caps.dot3, 0);
    EXPECT_FALSE(runtimeState().statsVisible);
    handleKey('b', 0, 0);
    EXPECT_EQ(caps.dot3, 1);
    handleKey('e', 0, 0);
    EXPECT_EQ(caps.dot3, 0);
    handleKey('m', 0, 0);  // no multitexture entry points: stays off
    EXPECT_EQ(caps.multitexture, 0);
    // With both entry points non-null, 'm' can now switch multitexture on.
    caps.activeTextureProc = reinterpret_cast<GlActiveTextureProc>(&glFlush);
    caps.clientActiveTextureProc = reinterpret_cast<GlActiveTextureProc>(&glFlush);
    handleKey('m', 0, 0);
    EXPECT_EQ(caps.multitexture, 1);
    handleKey('t', 0, 0);
    EXPECT_EQ(caps.multitexture, 0);
    handleKey('d', 0, 0);
    EXPECT_TRUE(runtimeState().statsVisible);
    handleKey('d', 0, 0);
    EXPECT_FALSE(runtimeState().statsVisible);
    // GL returns two values here, for front and back faces.
    GLint modes[2];
    handleKey('w', 0, 0);
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    handleKey('W', 0, 0);
    handleKey('f', 0, 0);
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    // Drops the two pointers, which a later multitexture call would otherwise follow.
    caps = GlCaps{};
}
