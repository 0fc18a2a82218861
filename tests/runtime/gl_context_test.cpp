// The shared test window takes the size each test asks for.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include "support/gl_context.h"
TEST(GlContext, GrowsItsDrawable) {
    TEST_GL_CONTEXT(256, 256);
    glClearColor(0,0,0,1); glClear(GL_COLOR_BUFFER_BIT);
    TEST_GL_CONTEXT(1024, 768);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1,0,0,1); glClear(GL_COLOR_BUFFER_BIT);
    auto px = testGlReadPixels(1000, 700, 1, 1);
    EXPECT_EQ(px[0], 255);
}
