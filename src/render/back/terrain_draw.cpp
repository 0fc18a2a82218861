// Drawing a terrain: the mesh built for this frame's camera, then the scattered objects that stand
// on its refined nodes, all through drawObject.
#include <GL/gl.h>

#include "render/render.h"  // drawObject
#include "render/scene_view.h"
#include "render/terrain.h"
#include "render/gl_state_cache.h"

namespace {

// The terrain path sets up no lights in object space, so the effects that need them (bump, toon,
// shadow volumes) are left out for the terrain object and its instances: the object is drawn as
// if they were off, and light positions at the origin are handed on for anything else.
struct LightFreeDraw {
    SceneObject& object;
    uint8_t bumpMapped, toon, castsShadow;
    explicit LightFreeDraw(SceneObject& o) : object(o), bumpMapped(o.bumpMapped), toon(o.toon), castsShadow(o.castsShadow) {
        o.bumpMapped = 0, o.toon = 0, o.castsShadow = 0;
    }
    ~LightFreeDraw() { object.bumpMapped = bumpMapped, object.toon = toon, object.castsShadow = castsShadow; }
};

void drawBlendAware(Scene3D& scene, int32_t index, const SceneView& view, const Matrix4& modelview, int32_t time) {
    static const Vector3 noLights[MAX_SCENE_LIGHTS] = {};
    SceneObject& object = scene.objects[size_t(index)];
    const bool blended = object.blended;
    if (blended) {
        glCacheEnable(GL_BLEND);
        glCacheBlendFunc(GLenum(object.blendSrc), GLenum(object.blendDst));
        glCacheDepthMask(GL_FALSE);
        glCacheDisable(GL_CULL_FACE);
    }
    {
        LightFreeDraw plain(object);
        drawObject(scene, index, view, modelview, time, noLights);
    }
    if (blended) {
        glCacheDisable(GL_BLEND);
        glCacheDepthMask(GL_TRUE);
        glCacheEnable(GL_CULL_FACE);
    }
}

}  // namespace

void drawTerrain(LodTerrain& terrain, int32_t time, const SceneView& view) {
    std::deque<Scene3D>& scenes = sceneList();
    if (terrain.sceneIndex < 0 || size_t(terrain.sceneIndex) >= scenes.size()) return;
    Scene3D& scene = scenes[size_t(terrain.sceneIndex)];
    if (terrain.objectIndex < 0 || size_t(terrain.objectIndex) >= scene.objects.size()) return;
    SceneObject& ground = scene.objects[size_t(terrain.objectIndex)];

    buildTerrainMesh(terrain, ground, view.eye, view.matrices);

    glPushMatrix();
    ground.cullEnabled = 0;  // the mesh holds only what is near enough and in view
    drawBlendAware(scene, terrain.objectIndex, view, view.camera, time);

    const int32_t scattered = int32_t(scene.objects.size()) - 1;
    for (int32_t i = 0; i < terrain.instanceCount; i++) {
        const TerrainInstance& in = terrain.instances[i];
        if (in.object < 0 || in.object >= scattered || in.object >= scene.objectCount - 1) continue;
        Matrix4 modelview = view.camera;
        matTranslate(modelview, in.position.x, in.position.y, in.position.z);
        matRotateZ(modelview, in.angle);
        drawBlendAware(scene, in.object, view, modelview, time);
    }
    glPopMatrix();
}
