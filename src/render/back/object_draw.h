#pragma once
// Object drawing: the vertex-array helpers, the material stages as a table, and the uploads the
// surface preparations ask for.
#include <GL/gl.h>
#include <cstdint>
#include <vector>

#include "geometry/scene3d.h"
#include "geometry/scene_object.h"
#include "render/front/surface_prep.h"

// Vertex, normal and the given texture coordinates as the current arrays (unlocking and
// relocking compiled arrays where the GL offers them).
void bindArrays(const SceneObject& object, const TexCoord2* coords);
// Nothing when all three are false; else the arrays with texCoords if useCoords, else texCoords2
// if useCoords2, else texCoords, and the object's triangles.
void drawArrays(const SceneObject& object, bool useCoords2, bool useCoords, bool textured);
// The same selection as one array draw that leaves the GL as a glBegin/glEnd of every corner
// would: the current normal and texture coordinate those of the last corner sent, and no
// texture coordinates sent when the object has too few (the outline uses it). faces, when given,
// are drawn in place of the object's triangles (the GL is left as after all of them).
void drawArraysLikeImmediate(const SceneObject& object, bool useCoords2, bool useCoords, bool textured,
                             const std::vector<Triangle>* faces = nullptr);
// The triangles with whatever arrays are bound. Notes whether the draw left the object's front
// faces' depths in the depth buffer, or may have raised it, for the outline.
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
    bool bumpDot3 = false;  // the frame's bump form
    GLboolean fogWasOn = GL_FALSE, blendWasOn = GL_FALSE, depthWasOn = GL_TRUE;
    GLint blendSrc = GL_ONE, blendDst = GL_ZERO;
    bool unit1Ready = false;  // the base stage left unit 1 enabled for the reflection
    bool glossOnUnit1 = false;  // the environment stage left the gloss combine for the gloss stage
};

// One material stage: how it draws (materialStagePlan says when it applies).
struct MaterialStage {
    const char* name;
    void (*draw)(SceneObject& object, StageContext& context);
};
// The stages in drawing order: bump, base, environment, gloss, toon, outline.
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

// bumpFrame into the bump textures (inverted into the second for the emboss form).
void uploadBumpFrame(SceneObject& object, bool dot3);
// The rectangle of the screen into refractTexture (as much as the texture holds).
void copyRefractionScreen(const SceneObject& object);
