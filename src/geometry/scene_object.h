#pragma once
// The mesh record of one object of a 3D scene: its geometry, every per-object setting the
// renderer reads, its keyframed placement and its soft-body state.
#include <GL/gl.h>  // blend factors and texture modes of the defaults
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/keylist.h"
#include "geometry/vecmath.h"

constexpr int32_t MAX_MORPH_FRAMES = 50;
constexpr int32_t MAX_SCENE_LIGHTS = 8;
constexpr uint16_t NO_PARENT_NODE = 0xFFFF;

// One key of a rotation track: the accumulated rotation at time and its Bezier-style tangents.
struct RotationKey {
    int32_t time = 0;
    Quaternion value;
    Quaternion inTangent{0, 0, 0, 0};
    Quaternion outTangent{0, 0, 0, 0};
};

struct RotationTrack {
    int32_t capacity = 0;
    int32_t count = 0;
    std::vector<RotationKey> keys;  // capacity slots
};

// Soft-body state of a FLEX object: per control point velocity and force.
struct FlexMotion {
    Vector3 velocity;
    Vector3 force;
};

// One of the five FLEX records of an object; records 1 to 4 use only motion and positions.
struct FlexState {
    std::vector<FlexMotion> motion;
    std::vector<float> restLengths;
    std::vector<Vector3> positions;
    float springStiffness = 0;
    float springDamping = 0;
    float bounce = 0;
    float inverseMass = 0;
    float mass = 0;
    float drag = 0;
    Vector3 gravity;
    float radius = 0;
    float curveTension = 0;
    int32_t pointsPerEdge = 0;
    std::vector<Triangle> controlFaces;
    std::vector<Vector3> controlNormals;
    std::vector<Vector3> controlFaceNormals;
    std::vector<EdgeEntry> controlEdges;
    int32_t controlVertexCount = 0, controlFaceCount = 0, controlEdgeCount = 0;
    uint8_t nonFiniteReported = 0;  // the warning about a non-finite step was given
};

// The arrays hold exactly vertexCount (per vertex) or faceCount (per face) entries once a mesh
// is read; every index in triangles is below vertexCount.
struct SceneObject {
    // Mesh arrays
    std::vector<Vector3> positions;
    std::vector<TexCoord2> texCoords;
    std::vector<TexCoord2> texCoords2;
    std::vector<Vector3> tangents;
    std::vector<Vector3> binormals;
    std::vector<Vector3> bumpLightColours;  // the dot3 bump's light direction per vertex as a colour, each frame
    std::vector<Triangle> triangles;
    std::vector<uint16_t> faceFlags;  // low bits from the file; bit 15 - p: facing light p
    std::vector<Vector3> normals;
    std::vector<Vector3> faceNormals;
    std::vector<EdgeEntry> edges;
    std::array<std::vector<Vector3>, MAX_MORPH_FRAMES> frames;
    std::array<std::vector<Vector3>, MAX_MORPH_FRAMES> frameNormals;

    int32_t vertexCount = 0;
    int32_t frameCount = 0;
    int32_t faceCount = 0;
    int32_t edgeCount = 0;

    // Effect switches and settings
    uint8_t textured = 1;
    uint8_t glossMapped = 0;
    uint8_t envMapped = 0;
    uint8_t blended = 0;
    uint8_t bumpMapped = 0;
    uint8_t refractive = 0;
    uint8_t toon = 0;
    uint8_t castsShadow = 0;
    uint8_t flexible = 0;
    int32_t silhouetteWidth = 0;
    uint8_t silhouetteSmooth = 0;
    int32_t toonBlendSrc = GL_DST_COLOR, toonBlendDst = GL_SRC_COLOR;
    int32_t blendSrc = GL_SRC_ALPHA, blendDst = GL_ONE;
    float refractShiftU = 0, refractShiftV = 0;
    // This frame's part of the screen behind a refracting object (x0, y0, x1, y1 in window pixels)
    // that its texture takes; empty when x0 >= x1 or y0 >= y1.
    int32_t refractRect[4] = {0, 0, 0, 0};
    float refractStrength = 0;
    std::vector<uint32_t> bumpImage;  // RGBA pixels, empty when none
    std::vector<uint32_t> bumpFrame;  // this frame's boiling height picture, the back end uploads it
    int32_t bumpImageWidth = 0, bumpImageHeight = 0;
    int32_t envLinear = 0;
    float envPlaneS[4] = {0, 0, 0, 0};
    float envPlaneT[4] = {0, 0, 0, 0};

    // Placement
    Matrix4 localMatrix;
    Matrix4 localMatrixInverse;
    Vector3 pivot;
    KeyList positionTrack, scaleTrack;
    RotationTrack rotationTrack;
    int32_t morphPeriod = 0;
    Vector3 copyCount;
    Vector3 copySpacing;
    float copyTextureSpread = 0;

    std::array<FlexState, 5> flex;
    float flexValues[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // the FLEX key's values, for setupFlex

    // Per-frame and derived data
    uint8_t flexBoxMode = 1;
    uint8_t flexNone = 0;
    uint8_t cullEnabled = 0;
    BoxCorners bounds;
    // This frame's projection of the eight bounds corners by the visibility test, relative to the
    // viewport centre with window depth as z; (0, 0, 0) where the projection failed.
    std::array<Vector3, 8> screenBounds{};
    uint8_t visible = 1;
    uint8_t lightShadowFlags[MAX_SCENE_LIGHTS] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t textureMap = 0, envTexture = 0, bumpTexture1 = 0, bumpTexture2 = 0, toonTexture = 0,
            glossTexture = 0, refractTexture = 0;
    int32_t textureEnvMode = GL_MODULATE, envEnvMode = 0, bump1EnvMode = 0, bump2EnvMode = 0,
            toonEnvMode = 0, glossEnvMode = 0, refractEnvMode = 0;
    float surface[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0.1f};
    std::string name;
    std::string parentName;
    int32_t parentNode = 0;    // the keyframer's number of the parent node (0xFFFF: none)
    int32_t parentIndex = -1;  // the parent object in the scene (sceneLinkParents), -1 for none
    uint8_t dummy = 0;
};
