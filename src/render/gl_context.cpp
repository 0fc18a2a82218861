// Start-up state, end-of-frame state, window size and the 2D drawing space.
#include "render/gl_context.h"

#include <GL/freeglut.h>  // window size
#include <GL/glu.h>       // gluOrtho2D

#include "render/glcaps.h"              // smooth shading on accelerated implementations
#include "texture/texture_settings.h"   // the compression hint

#ifndef GL_TEXTURE_COMPRESSION_HINT_ARB
#define GL_TEXTURE_COMPRESSION_HINT_ARB 0x84EF
#endif

// Call it once probeGlCaps has run: the shading model and the compression hint depend on
// glCaps().accelerated and textureSettings().compressionOn, which the probe fills in.
void renderStartState() {
    if (glCaps().accelerated) glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    // Equal depth must pass, because several material stages can draw the same triangles of one
    // object again; with GL_LESS the later layers would be rejected.
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    if (textureSettings().compressionOn) glHint(GL_TEXTURE_COMPRESSION_HINT_ARB, GL_NICEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DITHER);

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_TEXTURE_2D);
    // Normals are rescaled to unit length after the modelview transform; otherwise a scaled object
    // would be lit too brightly or too darkly.
    glEnable(GL_NORMALIZE);
    glHint(GL_FOG_HINT, GL_FASTEST);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glClearColor(0, 0, 0.25f, 0);
    glClearStencil(0);
    glDisable(GL_STENCIL_TEST);
    for (int i = 0; i < 3; i++) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glFlush();
    }
}

void renderStandardState() {
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    // glClear obeys the depth mask and the colour mask, so both must be open here or the next
    // clear would leave old contents standing.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void renderWindowSize(int32_t& width, int32_t& height) {
    width = height = 0;
    if (!glGetString(GL_VERSION) || glutGetWindow() == 0) return;
    width = glutGet(GLUT_WINDOW_WIDTH);
    height = glutGet(GLUT_WINDOW_HEIGHT);
    if (width < 0) width = 0;
    if (height < 0) height = 0;
}

void renderBegin2D(double right) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // gluOrtho2D multiplies the current matrix, hence the identity loaded before it. Its depth
    // range is -1 to 1, so vertices at z 0 are inside. Pairs must not be nested: GL guarantees
    // only two entries on the projection stack.
    gluOrtho2D(0, right, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void renderFullScreenQuad() {
    renderBegin2D(1);
    glBegin(GL_TRIANGLE_STRIP);
    // This vertex order makes both triangles of the strip counter-clockwise, so the quad survives
    // back-face culling.
    glVertex3f(0, 1, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(1, 0, 0);
    glEnd();
    renderEnd2D();
}

void renderEnd2D() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
