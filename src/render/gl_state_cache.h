#pragma once
// The one record of the GL state the show changes: every draw, the 2D effects and the
// screen-state commands change enables, blending, depth, stencil, colour, texture bindings and
// modes, client arrays, the matrix mode, the viewport and the 3D projection through it, so
// what the state is can be read here instead of asked of the GL (a query stalls the driver). Each
// call still reaches the GL. Code that changes the state behind the cache's back (a push and pop
// of attributes, a test setting things up by hand) reads it back once with glCacheReadBack.
#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int32_t GL_CACHE_UNITS = 4;  // texture units whose state is kept

// The material drawObject last sent, while an object pass runs: objects of one pass that share a
// material do not send it again. Nothing but the pass's own drawing runs between its objects, so
// the GL still holds what was sent; outside the passes every object sends its material.
struct MaterialMemory {
    bool active = false;  // inside an object pass
    bool known = false;   // values hold what the GL has
    float values[10] = {};
};

// The switches the cache keeps (glEnable and glDisable of any other pass straight to the GL).
enum class GlCap : uint8_t {
    Lighting, Light0, Light1, Light2, Light3, Light4, Light5, Light6, Light7, Blend, Fog, DepthTest, CullFace,
    StencilTest, LineSmooth, PolygonStipple, ScissorTest, Normalize, Dither, AlphaTest, Count
};
// Switches kept per texture unit.
enum class GlUnitCap : uint8_t { Texture1D, Texture2D, GenS, GenT, GenR, GenQ, Count };

struct GlStateCache {
    std::array<uint8_t, size_t(GlCap::Count)> enabled{};
    uint8_t unitEnabled[GL_CACHE_UNITS][size_t(GlUnitCap::Count)] = {};
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO;
    uint8_t depthMask = 1;
    GLenum depthFunc = GL_LESS;
    struct StencilTest {
        GLenum func = GL_ALWAYS;
        GLint ref = 0;
        GLuint mask = ~0u;
    } stencilTest;
    struct StencilOps {
        GLenum fail = GL_KEEP, depthFail = GL_KEEP, pass = GL_KEEP;
    } stencilOps;
    GLenum cullFace = GL_BACK, frontFace = GL_CCW;
    GLenum polygonMode[2] = {GL_FILL, GL_FILL};  // front, back
    uint8_t colourMask[4] = {1, 1, 1, 1};
    float colour[4] = {1, 1, 1, 1};
    GLuint texture1d[GL_CACHE_UNITS] = {}, texture2d[GL_CACHE_UNITS] = {};
    GLint envMode[GL_CACHE_UNITS] = {GL_MODULATE, GL_MODULATE, GL_MODULATE, GL_MODULATE};
    int32_t activeUnit = 0, clientUnit = 0;
    uint8_t vertexArray = 0, normalArray = 0, colourArray = 0;
    uint8_t texCoordArray[GL_CACHE_UNITS] = {};
    GLenum matrixMode = GL_MODELVIEW;
    int32_t viewport[4] = {0, 0, 0, 0};
    double projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // the 3D projection
    MaterialMemory material;
    // The whole stencil buffer holds zeros: cleared with the scissor and stencil tests off, and
    // the stencil test not switched on since (nothing else writes the stencil).
    uint8_t stencilZero = 0;
};

GlStateCache& glCache();
void glCacheReset();     // the state of a new context
void glCacheReadBack();  // the GL's state into the cache (queries: never in a steady frame)

void glCacheEnable(GLenum cap);
void glCacheDisable(GLenum cap);
void glCacheSetEnabled(GLenum cap, bool on);
bool glCacheIsEnabled(GLenum cap);  // a switch the cache does not keep reads as off
// The switch as a copy of the cache taken earlier holds it (on the unit active then).
bool glCacheWasEnabled(const GlStateCache& state, GLenum cap);
// glClear, noting when it leaves the stencil buffer all zero (the clear value is never changed).
void glCacheClear(GLbitfield mask);
void glCacheBlendFunc(GLenum src, GLenum dst);
void glCacheDepthMask(bool on);
void glCacheDepthFunc(GLenum func);
void glCacheStencilFunc(GLenum func, GLint ref, GLuint mask);
void glCacheStencilOp(GLenum fail, GLenum depthFail, GLenum pass);
void glCacheColorMask(bool r, bool g, bool b, bool a);
void glCacheCullFace(GLenum face);
void glCacheFrontFace(GLenum winding);
void glCachePolygonMode(GLenum face, GLenum mode);  // GL_FRONT, GL_BACK or GL_FRONT_AND_BACK
void glCacheColour(float r, float g, float b, float a);
void glCacheColourv(const float* rgba);
void glCacheBindTexture(GLenum target, GLuint texture);  // on the active unit
void glCacheTexEnvMode(GLint mode);                      // on the active unit
void glCacheActiveUnit(int32_t unit);  // server side, through the probed entry point
void glCacheClientUnit(int32_t unit);  // client arrays
void glCacheClientArray(GLenum array, bool on);  // on the client unit for texture coordinates
void glCacheMatrixMode(GLenum mode);
void glCacheViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// The 3D projection: loaded into the projection matrix and kept for the scene frames (the
// modelview mode is current afterwards).
void glCacheLoadProjection(const double m[16]);
