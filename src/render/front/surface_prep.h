#pragma once
// The per-frame surface preparations of a visible object (CPU; nothing for dummies or objects
// whose switch is off), and which material stages draw an object. No GL.
#include <cstdint>

#include "geometry/scene3d.h"
#include "geometry/scene_object.h"
#include "render/view_matrices.h"

// The material stages in drawing order; bit k of a plan is stage k.
enum class MaterialStageId : uint8_t { Bump, Base, Environment, Gloss, Toon, Outline, Count };
constexpr int MATERIAL_STAGE_COUNT = int(MaterialStageId::Count);
// The stages that draw object, as bits.
uint8_t materialStagePlan(const SceneObject& object);

// Surface preparations (CPU; nothing for dummies or objects whose switch is off).
// Blends the stored frames at time: frames[k] and the next by the fraction of the period.
void morphStep(SceneObject& object, int32_t time);
// The animated height picture of time into bumpFrame (empty when the object has no picture).
void animateBumpHeight(SceneObject& object, int32_t time);
// The per-vertex light data of the bump stage.
void prepareBump(SceneObject& object, int32_t lightCount, const Vector3* lightPositions, bool dot3);
// The toon ramp coordinate u: the sum of the lit lights' cosines.
void prepareToon(SceneObject& object, int32_t lightCount, const Vector3* lightPositions);
// The screen rectangle behind the object (refractRect) and screen coordinates for its vertices
// under view (the object's modelview) in the frame's window, for the dot3 form only.
struct SceneView;
void prepareRefraction(SceneObject& object, const ViewMatrices& view, const SceneView& frame);
// Per-pixel average of two toroidally shifted pictures (width and height powers of two).
void averageShifted(const uint32_t* pictureA, const uint32_t* pictureB, uint32_t* out, int32_t width, int32_t height,
                    int32_t ax, int32_t ay, int32_t bx, int32_t by);
// The per-vertex light direction sum L of the bump preparation.
Vector3 bumpLightSum(const SceneObject& object, int32_t v, int32_t lightCount, const Vector3* lightPositions);
// The refraction texture size for a window: 256 (width) or 128 (height) doubled until it holds
// the window, at most maxSize.
void refractionTextureSize(int32_t windowWidth, int32_t windowHeight, int32_t maxSize, int32_t& texW,
                           int32_t& texH);
