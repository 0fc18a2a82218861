// The back end's side of the frame's view: the camera onto the modelview matrix and the matrices
// the front end projects with.
#include <GL/glu.h>

#include "render/scene_view.h"

ViewMatrices readViewMatrices() {
    ViewMatrices view;
    glGetDoublev(GL_MODELVIEW_MATRIX, view.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, view.projection);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int i = 0; i < 4; i++) view.viewport[i] = viewport[i];
    return view;
}

void sceneViewApply(SceneView& view) {
    if (view.placed) {
        glScalef(1, 1, view.zScale);
        glRotatef(view.roll, 0, 0, 1);
        gluLookAt(view.eye.x, view.eye.y, view.eye.z, view.target.x, view.target.y, view.target.z, view.up.x,
                  view.up.y, view.up.z);
    }
    view.matrices = readViewMatrices();
}
