#pragma once
// FLEX soft bodies: a spring mesh over an object's control points whose smooth surface is rebuilt
// from them every frame. CPU code only: no GL, so all of it runs and is tested without a context.
//
// The object's mesh as loaded becomes the control mesh (record 0 of object.flex); after set-up
// the object's own mesh arrays hold the surface. Records 1 to 4 are the work stages of a step.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/scene3d.h"

// The FLEX key's values 1 to 11, in the order the script gives them.
enum FlexValue {
    FLEX_STIFFNESS = 0,   // spring stiffness
    FLEX_DAMPING = 1,     // spring damping
    FLEX_BOUNCE = 2,      // contact bounce, used × 0.3333
    FLEX_MASS = 3,        // mass of every control point; 0 or less: forces do nothing
    FLEX_DRAG = 4,        // velocity drag
    FLEX_GRAVITY_X = 5,   // gravity, scene axes (z up)
    FLEX_GRAVITY_Y = 6,
    FLEX_GRAVITY_Z = 7,
    FLEX_RADIUS = 8,      // collision radius of each control point and the surface's offset
    FLEX_TENSION = 9,     // scale of the edge curves' end tangents
    FLEX_POINTS = 10,     // samples per edge curve (integer, raised to odd, at least 3)
    FLEX_VALUE_COUNT = 11
};

constexpr int32_t FLEX_MIN_POINTS_PER_EDGE = 3;   // fewer samples cannot be triangulated
constexpr int32_t FLEX_MAX_POINTS_PER_EDGE = 63;  // keeps a damaged script from asking for millions
// Surface points of one body (control edges × points per edge); a large control mesh gets fewer
// points per edge, so a damaged file cannot ask for gigabytes of surface.
constexpr int32_t FLEX_MAX_SURFACE_POINTS = 1 << 19;
constexpr int32_t FLEX_MAX_CONTACTS = 24;         // collection stops here
constexpr int32_t FLEX_ATTEMPTS = 5;              // tries per step before the jitter
constexpr int32_t FLEX_STEPS_IN_VIEW = 20;     // steps per frame for an object in view
constexpr int32_t FLEX_STEPS_OUT_OF_VIEW = 6;     // steps per frame for an object out of view
constexpr int32_t FLEX_MAX_FRAME_STEP = 4;        // ticks; longer frames are simulated as 4
constexpr float FLEX_TICK_DT = 0.005f;            // simulation time per tick and iteration

// --- Set-up and surface -------------------------------------------------------------------

// Builds the FLEX data and the first surface from the object's mesh and its edge list (build
// the edge list first). A dummy is left alone. A mesh that cannot be a control mesh (no edge
// list, an open edge, a face without exactly three edges) keeps its mesh, gets flexible = 0 and
// a warning naming it.
void setupFlex(SceneObject& object, const float values[FLEX_VALUE_COUNT]);

// object.bounds := the box of the record-0 positions, widened by the radius on every side.
void computeFlexBounds(SceneObject& object);

// The two control vertices (from, to) of a control edge; positions decides which corners are
// the same vertex.
std::pair<int32_t, int32_t> flexEdgeEnds(const SceneObject& object, const EdgeEntry& edge,
                                         const Vector3* positions);

// Control normals, surface positions, triangles, face normals and unit vertex normals from the
// record-0 positions.
void rebuildFlexSurface(SceneObject& object);

// --- Simulation --------------------------------------------------------------------------

struct FlexContact {
    int32_t vertex = 0;        // control point of the stepped object
    int32_t otherVertex = -1;  // vertex or control point of the other object, -1 for a box
    int32_t object = 0;        // index of the other object (may be the stepped object)
    Vector3 normal;
};

// Process-wide state of the simulation: the shared contact list, the scratch copies of a step,
// the work arrays of the contact search and the random source of the contact normals and the
// jitter (its own, so a run is reproducible whatever else draws random numbers).
struct FlexSimState {
    FlexContact contacts[FLEX_MAX_CONTACTS];
    int32_t contactCount = 0;
    std::vector<FlexMotion> savedMotion;
    std::vector<Vector3> savedPositions;
    std::vector<Vector3> otherPoints;  // inset vertices of a rigid object under test
    std::vector<float> columns;        // the other object's points as x, y and z columns
    std::vector<int32_t> cellStart, cellPoints, cellOf;
    std::vector<std::pair<int32_t, Vector3>> hits;
    std::vector<std::pair<float, int32_t>> alongX;  // points in order along x, for spread-out sets
    uint32_t random = 1;
    bool plainSearch = false;  // tests: the pairwise search as written instead of the grid
};
FlexSimState& flexSim();
void flexReset();                 // empty contact list, random source back to its seed
void flexSeed(uint32_t seed);     // restarts the random source
float flexRandom();               // uniform in [0, 1)

// One step of object objectIndex: integration, contacts, up to five attempts, then the jitter.
// A step that leaves a non-finite number restores the state before it with velocities zero and
// warns once per object.
void flexStep(Scene3D& scene, int32_t objectIndex, float dt);

// The scene frame's FLEX part for a frame step in ticks: with step = min(frameStep, 4) > 0,
// twenty iterations over the flexible objects in order, each stepped with dt = step × 0.005;
// objects not visible take part only in the first six.
void flexStepScene(Scene3D& scene, int32_t frameStep);

// Forces of record stage from its positions and velocities: gravity, drag and the springs.
void evaluateFlexForces(SceneObject& object, int32_t stage);

// The four-stage integration of one attempt into record 0.
void integrateFlex(SceneObject& object, float dt);

bool flexBoxesOverlap(const Scene3D& scene, int32_t a, int32_t b);
void collectFlexContacts(Scene3D& scene, int32_t objectIndex);
void applyFlexContacts(Scene3D& scene, int32_t objectIndex);

// --- Parameter ranges --------------------------------------------------------------------

// Above this many times its shortest control edge, a radius makes the body touch itself.
constexpr float FLEX_STABLE_RADIUS_PER_EDGE = 0.3f;
// The ranges were measured on bodies of 42 and 162 points; one of 642 collapses under its own
// weight with them, more than 24 of its points touch at once, and it blows up.
// The scene script makes no soft body of more points than that.
constexpr int32_t FLEX_STABLE_MIN_POINTS = 42;
constexpr int32_t FLEX_STABLE_MAX_POINTS = 162;

// Whether FLEX values lie in the ranges measured to come to rest on a box at framesPerSecond
// (15, 30 and 60 were measured; other rates use the nearest measured rate at or below them, and
// rates below 15 the 15 column, since the scene frame never steps more than four ticks).
// Stiffness, damping and drag are judged per unit mass. With shortestEdge > 0 (the shortest
// control edge of the mesh) the radius is checked against it too, and with controlPoints > 0 the
// size of the body against FLEX_STABLE_MAX_POINTS. On false, message names the
// value and its range, e.g. "value 3 (bounce) 2.5 is outside 0.6 ... 2 at 30 frames per second:
// the body does not come to rest". The curve tension, points per edge and sideways gravity do
// not decide resting and are not checked (sideways gravity slides a body off: contacts have no
// friction).
bool flexParametersStable(const float values[FLEX_VALUE_COUNT], float framesPerSecond, std::string& message,
                          float shortestEdge = 0, int32_t controlPoints = 0);

// The shortest control edge of a FLEX object after set-up, 0 when it has none.
float flexShortestEdge(const SceneObject& object);
