// Sending an object's geometry: vertex arrays with glDrawElements, and the texture coordinate
// generation of the reflection.
#include "render/glcaps.h"
#include "render/back/object_draw.h"
#include "render/back/scene_passes.h"
#include "render/gl_state_cache.h"

void selectUnit(int32_t unit) { glCacheActiveUnit(unit); }

void selectClientUnit(int32_t unit) { glCacheClientUnit(unit); }

void bindArrays(const SceneObject& object, const TexCoord2* coords) {
    const GlCaps& caps = glCaps();
    const bool lock = caps.lockArrays && caps.lockArraysProc && caps.unlockArraysProc;
    if (lock) caps.unlockArraysProc();
    glVertexPointer(3, GL_FLOAT, 0, object.positions.data());
    renderState().boundPositions = object.positions.data();
    glNormalPointer(GL_FLOAT, 0, object.normals.data());
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    if (lock) caps.lockArraysProc(0, object.vertexCount);
}

namespace {

// Whether a draw of the object's faces now leaves, at every pixel centre inside one of its front
// faces, a depth no greater than that face's there: filled front faces, none culled, stippled or
// discarded by the alpha or stencil test, depth writes with a test that passes the nearer.
bool writesFrontDepths(const GlStateCache& c) {
    const auto on = [&c](GlCap cap) { return c.enabled[size_t(cap)] != 0; };
    const bool frontCulled = on(GlCap::CullFace) && c.cullFace != GL_BACK;
    return on(GlCap::DepthTest) && c.depthMask && (c.depthFunc == GL_LESS || c.depthFunc == GL_LEQUAL) &&
           !frontCulled && c.frontFace == GL_CCW && c.polygonMode[0] == GL_FILL && !on(GlCap::AlphaTest) &&
           !on(GlCap::StencilTest) && !on(GlCap::PolygonStipple) && glCaps().depthBits > 0;
}

// Whether a draw can only lower the depth buffer (or leave it).
bool keepsDepthsDown(const GlStateCache& c) {
    const GLenum f = c.depthFunc;
    return !c.depthMask || (c.enabled[size_t(GlCap::DepthTest)] &&
                            (f == GL_NEVER || f == GL_LESS || f == GL_EQUAL || f == GL_LEQUAL));
}

}  // namespace

void drawBoundArrays(const SceneObject& object) {
    RenderState& state = renderState();
    const GlStateCache& c = glCache();
    if (writesFrontDepths(c) && state.boundPositions == object.positions.data())
        state.frontDepthsWritten = true;
    else if (!keepsDepthsDown(c))
        state.frontDepthsWritten = false;
    glDrawElements(GL_TRIANGLES, 3 * object.faceCount, GL_UNSIGNED_INT, object.triangles.data());
}

namespace {

// The coordinates drawArrays and drawImmediate use; texCoords2 only when it was allocated.
const TexCoord2* selectCoords(const SceneObject& o, bool useCoords2, bool useCoords) {
    if (!useCoords && useCoords2 && o.texCoords2.size() >= size_t(o.vertexCount)) return o.texCoords2.data();
    return o.texCoords.data();
}

}  // namespace

void drawArrays(const SceneObject& object, bool useCoords2, bool useCoords, bool textured) {
    if (!useCoords2 && !useCoords && !textured) return;
    bindArrays(object, selectCoords(object, useCoords2, useCoords));
    drawBoundArrays(object);
}

void drawArraysLikeImmediate(const SceneObject& object, bool useCoords2, bool useCoords, bool textured,
                             const std::vector<Triangle>* faces) {
    if (!useCoords2 && !useCoords && !textured) return;
    if (object.faceCount <= 0) return;
    const TexCoord2* coords = selectCoords(object, useCoords2, useCoords);
    const bool haveCoords = object.texCoords.size() >= size_t(object.vertexCount);
    if (!haveCoords) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    bindArrays(object, haveCoords ? coords : nullptr);
    if (!faces)
        drawBoundArrays(object);
    else if (!faces->empty())
        glDrawElements(GL_TRIANGLES, GLsizei(3 * faces->size()), GL_UNSIGNED_INT, faces->data());
    if (!haveCoords) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Array draws leave the current attributes undefined; later immediate drawing may rely on them.
    const int32_t v = object.triangles[size_t(object.faceCount - 1)].c;
    glNormal3fv(&object.normals[size_t(v)].x);
    if (haveCoords) glTexCoord2f(coords[v].u, coords[v].v);
}

void setTexGen(const SceneObject& object) {
    glCacheEnable(GL_TEXTURE_GEN_S);
    glCacheEnable(GL_TEXTURE_GEN_T);
    if (object.envLinear == 1) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(GL_S, GL_OBJECT_PLANE, object.envPlaneS);
        glTexGenfv(GL_T, GL_OBJECT_PLANE, object.envPlaneT);
    } else {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    }
}

void texGenOff() {
    glCacheDisable(GL_TEXTURE_GEN_S);
    glCacheDisable(GL_TEXTURE_GEN_T);
}

void bindTextureMode(int32_t texture, int32_t envMode) {
    glCacheBindTexture(GL_TEXTURE_2D, GLuint(texture));
    if (envMode != 0) glCacheTexEnvMode(envMode);
}

void enableUnit1(const TexCoord2* coords) {
    selectClientUnit(1);
    glCacheClientArray(GL_TEXTURE_COORD_ARRAY, true);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    selectUnit(1);
    glCacheEnable(GL_TEXTURE_2D);
}

void disableUnit1() {
    selectUnit(1);
    texGenOff();
    glCacheTexEnvMode(GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glCacheDisable(GL_TEXTURE_2D);
    selectClientUnit(1);
    glCacheClientArray(GL_TEXTURE_COORD_ARRAY, false);
    selectClientUnit(0);
    selectUnit(0);
}
