// The back end's side of the frame's view: the camera onto the modelview matrix and the matrices
// the front end projects with.
#include <GL/gl.h>

#include <algorithm>

#include "render/gl_context.h"
#include "render/gl_state_cache.h"
#include "texture/texture_settings.h"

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
    glLoadMatrixf(view.camera.m);
    const GlStateCache& cache = glCache();
    std::copy(cache.projection, cache.projection + 16, view.matrices.projection);
    std::copy(cache.viewport, cache.viewport + 4, view.matrices.viewport);
    renderWindowSize(view.windowWidth, view.windowHeight);
    view.maxTextureSize = textureSettings().maxTextureSize;
    if (view.windowWidth <= 0 || view.windowHeight <= 0) {  // no GLUT window: the viewport's extent
        view.windowWidth = view.matrices.viewport[0] + view.matrices.viewport[2];
        view.windowHeight = view.matrices.viewport[1] + view.matrices.viewport[3];
    }
}
