#pragma once
// Object drawing: the vertex-array helpers, the material stages as a table, and the per-frame
// surface preparations that run before a visible object is drawn.
#include <GL/gl.h>
#include <cstdint>

#include "geometry/scene3d.h"
#include "geometry/scene_object.h"

// Vertex, normal and the given texture coordinates as the current arrays (unlocking and
// relocking compiled arrays where the GL offers them).
void bindArrays(const SceneObject& object, const TexCoord2* coords);
// Nothing when all three are false; else the arrays with texCoords if useCoords, else texCoords2
// if useCoords2, else texCoords, and the object's triangles.
void drawArrays(const SceneObject& object, bool useCoords2, bool useCoords, bool textured);
// The same selection as one array draw that leaves the GL as a glBegin/glEnd of every corner
// would: the current normal and texture coordinate those of the last corner sent, and no
// texture coordinates sent when the object has too few (the outline uses it).
void drawArraysLikeImmediate(const SceneObject& object, bool useCoords2, bool useCoords, bool textured);
// The triangles with whatever arrays are bound.
void drawBoundArrays(const SceneObject& object);
// Texture coordinate generation on the active unit: sphere map, or object-linear planes.
void setTexGen(const SceneObject& object);
void texGenOff();
// Texture binding with an environment mode on the active unit; mode 0 leaves the mode as it is.
void bindTextureMode(int32_t texture, int32_t envMode);

// What the stages of one object share while it is drawn: the GL's abilities as the switches
// leave them, the state before the object, and what one stage leaves set up for the next.
struct StageContext {
    bool dot3 = false, multitexture = false, combine = false, add = false;
    GLboolean fogWasOn = GL_FALSE, blendWasOn = GL_FALSE, depthWasOn = GL_TRUE;
    GLint blendSrc = GL_ONE, blendDst = GL_ZERO;
    bool unit1Ready = false;  // the base stage left unit 1 enabled for the reflection
    bool glossOnUnit1 = false;  // the environment stage left the gloss combine for the gloss stage
};

// One material stage: when it applies to an object and how it draws.
struct MaterialStage {
    const char* name;
    bool (*applies)(const SceneObject& object);
    void (*draw)(SceneObject& object, StageContext& context);
};
// The stages in drawing order: bump, base, environment, gloss, toon, outline.
constexpr int MATERIAL_STAGE_COUNT = 6;
extern const MaterialStage MATERIAL_STAGES[MATERIAL_STAGE_COUNT];

// Stage drawing functions (stage_*.cpp).
void drawBumpStage(SceneObject& object, StageContext& context);
void drawBaseStage(SceneObject& object, StageContext& context);
void drawEnvironmentStage(SceneObject& object, StageContext& context);
void drawGlossStage(SceneObject& object, StageContext& context);
void drawToonStage(SceneObject& object, StageContext& context);
void drawOutlineStage(SceneObject& object, StageContext& context);

// Multitexture unit switching through the probed entry points (nothing when they are missing).
void selectUnit(int32_t unit);        // server side
void selectClientUnit(int32_t unit);  // client arrays
// Unit 1 on (client and server) with the given coordinates, leaving unit 1 active; and off again
// with its texture generation, its modes back to modulate and unit 0 active.
void enableUnit1(const TexCoord2* coords);
void disableUnit1();

// Whether the bump stage takes the dot3 form: dot3 with the two units and the combine mode it
// draws with (the keys can switch dot3 and multitexturing off apart).
bool bumpUsesDot3();

// Surface preparations (CPU; nothing for dummies or objects whose switch is off).
// Blends the stored frames at time: frames[k] and the next by the fraction of the period.
void morphStep(SceneObject& object, int32_t time);
// The animated height picture of time into bumpFrame (empty when the object has no picture).
void animateBumpHeight(SceneObject& object, int32_t time);
// The per-vertex light data of the bump stage.
void prepareBump(SceneObject& object, int32_t lightCount, const Vector3* lightPositions);
// Back end: bumpFrame into the bump textures (inverted into the second for the emboss form).
void uploadBumpFrame(SceneObject& object);
// The toon ramp coordinate u: the sum of the lit lights' cosines.
void prepareToon(SceneObject& object, int32_t lightCount, const Vector3* lightPositions);
// Front end: the screen rectangle behind the object (refractRect) and screen coordinates for its
// vertices under view (the object's modelview) in a window of the given size.
struct ViewMatrices;
void prepareRefraction(SceneObject& object, const ViewMatrices& view, int32_t windowWidth, int32_t windowHeight);
// Back end: the rectangle of the screen into refractTexture (as much as the texture holds).
void copyRefractionScreen(const SceneObject& object);
// Per-pixel average of two toroidally shifted pictures (width and height powers of two).
void averageShifted(const uint32_t* pictureA, const uint32_t* pictureB, uint32_t* out, int32_t width, int32_t height,
                    int32_t ax, int32_t ay, int32_t bx, int32_t by);
// The per-vertex light direction sum L of the bump preparation.
Vector3 bumpLightSum(const SceneObject& object, int32_t v, int32_t lightCount, const Vector3* lightPositions);
// The refraction texture size for a window: 256 (width) or 128 (height) doubled until it holds
// the window, at most maxSize.
void refractionTextureSize(int32_t windowWidth, int32_t windowHeight, int32_t maxSize, int32_t& texW,
                           int32_t& texH);
