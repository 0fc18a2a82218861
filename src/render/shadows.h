#pragma once
// Stencil shadow volumes of the objects that cast shadows: which lights' volumes an object
// draws this frame, which faces face which light, the silhouette strips (front end, no GL call)
// and the stencil pass that counts them and darkens what lies inside (back end).
#include <cstdint>

#include "geometry/scene3d.h"
#include "render/effects_state.h"
#include "render/view_matrices.h"

// How far silhouette edges are extruded away from the light (the volumes have no far cap).
constexpr float SHADOW_EXTRUSION = 100.0f;

// Called by drawObject for a casting object after its visibility test (screenBounds written):
// fills lightShadowFlags; an invisible object whose shadow may be seen is marked visible so the
// shadow pass takes it in (its surface is not drawn).
void computeShadowFlags(SceneObject& object, const Scene3D& scene);
// The facing bits of every face for every light whose flag is set (bit 15 - p of faceFlags).
// The shadow pass runs it for every caster it takes in, with the light positions in the space
// the volumes are drawn in, after the surface preparations of the frame (morph, FLEX) are done.
void markFacingLights(SceneObject& object, const Scene3D& scene, const Vector3* lightPositions);

// Front end: whether the object's edge list can give its volume at all. An object with faces
// but no edge list (more faces than edge entries can name, or a broken mesh) casts nothing; one
// with open edges casts what its faces give. Either is said once per object on standard error.
bool shadowCasterReady(const SceneObject& object);
// Front end: the silhouette strips of one object for one light (or every flagged light when
// light is -1) into list, replacing its contents. Strips past SHADOW_MAX_STRIPS and edge entries
// naming faces the object does not have are dropped and counted into frameStats().dropped.
void shadowBuildVolumes(const SceneObject& object, const Scene3D& scene, const Vector3* lightPositions,
                        int32_t light, ShadowVolumeList& list);

// Front end: an empty coverage of the viewport.
void shadowCoverageBegin(ShadowCoverage& coverage, const int32_t viewport[4]);
// Front end: adds the tiles the strips of list can touch when drawn with modelview (the caster's,
// single precision as the GL gets it) under the view's projection: their triangles clipped to
// the near and far planes as the GL clips them, each a margin wider on every side. False when
// they can touch no pixel of the viewport (the GL would draw nothing of them).
bool shadowCoverageAdd(ShadowCoverage& coverage, const ShadowVolumeList& list, const Matrix4& modelview,
                       const ViewMatrices& view);
// Front end: the covered tiles as rectangles that do not overlap, within the viewport.
void shadowCoverageRects(const ShadowCoverage& coverage, std::vector<ShadowRect>& rects);

// Back end: the strips of list as triangles (the caller sets stencil, colour mask, face order).
void shadowEmitVolumes(const ShadowVolumeList& list);
// The shadow pass of the scene frame, after the opaque objects: per light (ADDSHADOW) or all
// lights together, count the volumes into the stencil buffer and darken where it is not zero.
// The stencil buffer must have been cleared with the frame.
struct SceneView;
void renderShadowPass(Scene3D& scene, const SceneView& view, int32_t time);
