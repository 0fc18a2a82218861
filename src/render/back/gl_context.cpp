// Start-up state, end-of-frame state, window size and the 2D drawing space.
#include "render/gl_context.h"

#include <GL/freeglut.h>  // window size
#include <GL/glu.h>       // gluOrtho2D

#include "geometry/vecmath.h"  // matPerspective

#include "render/glcaps.h"              // smooth shading on accelerated implementations
#include "texture/texture_settings.h"   // the compression hint
#include "render/gl_state_cache.h"

#ifndef GL_TEXTURE_COMPRESSION_HINT_ARB
#define GL_TEXTURE_COMPRESSION_HINT_ARB 0x84EF
#endif

// Sets up the GL for drawing, restores a known state at frame end and brackets drawing in a flat
// 2D space. Most settings go through the glCache functions, so that the state record follows the
// context. renderStartState reads the acceleration and compression results, so probeGlCaps has to
// run before it. renderBegin2D and renderEnd2D work as a pair, and the full-screen quads are drawn
// between them.
void renderStartState() {
    if (glCaps().accelerated) glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glCacheEnable(GL_DEPTH_TEST);
    glCacheDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    if (textureSettings().compressionOn) glHint(GL_TEXTURE_COMPRESSION_HINT_ARB, GL_NICEST);
    glCachePolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glCacheFrontFace(GL_CCW);
    glCacheCullFace(GL_BACK);
    glCacheEnable(GL_CULL_FACE);
    glCacheEnable(GL_DITHER);

    glCacheClientArray(GL_VERTEX_ARRAY, true);
    glCacheClientArray(GL_TEXTURE_COORD_ARRAY, true);
    glCacheClientArray(GL_NORMAL_ARRAY, true);
    glCacheEnable(GL_TEXTURE_2D);
    glCacheEnable(GL_NORMALIZE);
    glHint(GL_FOG_HINT, GL_FASTEST);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glClearColor(0, 0, 0.25f, 0);
    glClearStencil(0);
    glCacheDisable(GL_STENCIL_TEST);
    for (int i = 0; i < 3; i++) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glFlush();
    }
}

void renderStandardState() {
    glCacheDisable(GL_STENCIL_TEST);
    glCacheDisable(GL_BLEND);
    glCacheColour(1, 1, 1, 1);
    glCacheEnable(GL_TEXTURE_2D);
    // glClear obeys the write masks, so with depth or colour writes left off the next frame's
    // clear would skip those buffers.
    glCacheDepthMask(GL_TRUE);
    glCacheEnable(GL_DEPTH_TEST);
    glCacheColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void renderPerspective(double fieldOfView, double aspect, double nearDistance, double farDistance) {
    double m[16];
    // When matPerspective reports failure, the projection loaded before stays in force.
    if (matPerspective(fieldOfView, aspect, nearDistance, farDistance, m)) glCacheLoadProjection(m);
}

void renderWindowSize(int32_t& width, int32_t& height) {
    width = height = 0;
    // GLUT ends the program when asked before it is initialised; its init state may be asked.
    if (!glutGet(GLUT_INIT_STATE) || glutGetWindow() == 0) return;
    width = glutGet(GLUT_WINDOW_WIDTH);
    height = glutGet(GLUT_WINDOW_HEIGHT);
    // glutGet answers -1 when it fails; callers see 0 instead, and must test for it before
    // dividing to get an aspect ratio.
    if (width < 0) width = 0;
    if (height < 0) height = 0;
}

void renderBegin2D(double right) {
    glCacheMatrixMode(GL_PROJECTION);
    // GL guarantees only two levels on the projection stack, so these pairs must not be nested.
    // The cache's projection keeps the 3D matrix meanwhile, and is right again after the pop.
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, right, 0, 1);
    glCacheMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void renderFullScreenQuad() {
    renderBegin2D(1);
    glBegin(GL_TRIANGLE_STRIP);
    // In this order the first triangle runs counter-clockwise, so the quad survives back-face
    // culling. With z = 0 it lands at depth 0.5 in the default depth range.
    glVertex3f(0, 1, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(1, 0, 0);
    glEnd();
    renderEnd2D();
}

void renderFullScreenQuadUnseen() {
    renderBegin2D(1);
    glBegin(GL_TRIANGLE_STRIP);
    // Four equal corners make triangles without area: filled, they touch no pixel, though the draw
    // is still issued with the current state.
    for (int k = 0; k < 4; k++) glVertex3f(0, 0, 0);
    glEnd();
    renderEnd2D();
}

void renderEnd2D() {
    glCacheMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glCacheMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Modelview must be left current, because drawSceneEntry loads its matrix without choosing a
    // mode.
    glCacheMatrixMode(GL_MODELVIEW);
}
