// The GL state record: each change goes to the GL and is written down here.
#include "render/gl_state_cache.h"

#include <algorithm>

#include "render/glcaps.h"

namespace {

// Gives the place of a context-wide switch in GlStateCache::enabled, or -1 for a switch that is
// per texture unit or not kept at all.
int capIndex(GLenum cap) {
    switch (cap) {
        case GL_LIGHTING: return int(GlCap::Lighting);
        case GL_BLEND: return int(GlCap::Blend);
        case GL_FOG: return int(GlCap::Fog);
        case GL_DEPTH_TEST: return int(GlCap::DepthTest);
        case GL_CULL_FACE: return int(GlCap::CullFace);
        case GL_STENCIL_TEST: return int(GlCap::StencilTest);
        case GL_LINE_SMOOTH: return int(GlCap::LineSmooth);
        case GL_POLYGON_STIPPLE: return int(GlCap::PolygonStipple);
        case GL_SCISSOR_TEST: return int(GlCap::ScissorTest);
        case GL_NORMALIZE: return int(GlCap::Normalize);
        case GL_DITHER: return int(GlCap::Dither);
        case GL_ALPHA_TEST: return int(GlCap::AlphaTest);
        default: break;
    }
    // The eight lights rely on consecutive GlCap values from Light0 on: GL_LIGHT3 gives Light0 +
    // 3.
    if (cap >= GL_LIGHT0 && cap <= GL_LIGHT7) return int(GlCap::Light0) + int(cap - GL_LIGHT0);
    return -1;
}

// These switches exist once per texture unit in the GL, so they are indexed apart from the
// context-wide ones and stored under a unit.
int unitCapIndex(GLenum cap) {
    switch (cap) {
        case GL_TEXTURE_1D: return int(GlUnitCap::Texture1D);
        case GL_TEXTURE_2D: return int(GlUnitCap::Texture2D);
        case GL_TEXTURE_GEN_S: return int(GlUnitCap::GenS);
        case GL_TEXTURE_GEN_T: return int(GlUnitCap::GenT);
        case GL_TEXTURE_GEN_R: return int(GlUnitCap::GenR);
        case GL_TEXTURE_GEN_Q: return int(GlUnitCap::GenQ);
        default: return -1;
    }
}

// Where the switch is kept in c, or null for one the cache does not keep.
uint8_t* capSlot(GLenum cap, GlStateCache& c = glCache()) {
    if (const int i = capIndex(cap); i >= 0) return &c.enabled[size_t(i)];
    // The clamp keeps the index inside the arrays: unit -1 uses slot 0, and a unit past the end
    // shares the last slot.
    const int u = std::clamp(c.activeUnit, 0, GL_CACHE_UNITS - 1);
    if (const int i = unitCapIndex(cap); i >= 0) return &c.unitEnabled[u][i];
    return nullptr;
}

// glCacheReadBack writes through capSlot for these without a null test, so an entry added here
// needs its case in capIndex too.
constexpr GLenum kCaps[] = {GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3, GL_LIGHT4, GL_LIGHT5,
                            GL_LIGHT6, GL_LIGHT7, GL_BLEND, GL_FOG, GL_DEPTH_TEST, GL_CULL_FACE, GL_STENCIL_TEST,
                            GL_LINE_SMOOTH, GL_POLYGON_STIPPLE, GL_SCISSOR_TEST, GL_NORMALIZE, GL_DITHER,
                            GL_ALPHA_TEST};
// The order must match GlUnitCap: glCacheReadBack stores by position in this list, while capSlot
// looks up by enum value.
constexpr GLenum kUnitCaps[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                GL_TEXTURE_GEN_Q};

}  // namespace

namespace {

// Apart from dithering, the start values are those GlStateCache gives its own members, so they
// have to agree with a fresh context.
GlStateCache newContextState() {
    GlStateCache c;
    c.enabled[size_t(GlCap::Dither)] = 1;  // the one switch a new context has on
    return c;
}

}  // namespace

// One record for the whole program, built on the first call. A GL change made without the glCache
// functions does not reach it, and later tests and restores would then work from old values.
GlStateCache& glCache() {
    static GlStateCache cache = newContextState();
    return cache;
}

// Sends nothing to the GL, so it is right only when the context itself is new. The remembered
// material is dropped as well, so the next one is sent.
void glCacheReset() { glCache() = newContextState(); }

// Rebuilds the record by asking the GL, for use after state was changed outside the cache. The
// GL's own state is the same afterwards as before.
void glCacheReadBack() {
    GlStateCache& c = glCache();
    // The material is not among the values queried below, so it is carried across the reset.
    const MaterialMemory material = c.material;
    c = GlStateCache{};
    c.material = material;
    for (GLenum cap : kCaps) *capSlot(cap) = glIsEnabled(cap);
    // Four entries are needed, since the viewport query writes four values; the polygon mode
    // writes two, front then back.
    GLint v[4];
    auto readEnum = [&v](GLenum name, GLenum& out) {
        glGetIntegerv(name, v);
        out = GLenum(v[0]);
    };
    readEnum(GL_BLEND_SRC, c.blendSrc);
    readEnum(GL_BLEND_DST, c.blendDst);
    readEnum(GL_DEPTH_FUNC, c.depthFunc);
    readEnum(GL_STENCIL_FUNC, c.stencilTest.func);
    readEnum(GL_STENCIL_FAIL, c.stencilOps.fail);
    readEnum(GL_STENCIL_PASS_DEPTH_FAIL, c.stencilOps.depthFail);
    readEnum(GL_STENCIL_PASS_DEPTH_PASS, c.stencilOps.pass);
    readEnum(GL_MATRIX_MODE, c.matrixMode);
    readEnum(GL_CULL_FACE_MODE, c.cullFace);
    readEnum(GL_FRONT_FACE, c.frontFace);
    glGetIntegerv(GL_POLYGON_MODE, v);
    c.polygonMode[0] = GLenum(v[0]), c.polygonMode[1] = GLenum(v[1]);
    glGetIntegerv(GL_STENCIL_REF, v);
    c.stencilTest.ref = v[0];
    glGetIntegerv(GL_STENCIL_VALUE_MASK, v);
    c.stencilTest.mask = GLuint(v[0]);
    GLboolean b[4];
    glGetBooleanv(GL_DEPTH_WRITEMASK, b);
    c.depthMask = b[0];
    glGetBooleanv(GL_COLOR_WRITEMASK, b);
    for (int i = 0; i < 4; i++) c.colourMask[i] = b[i];
    glGetFloatv(GL_CURRENT_COLOR, c.colour);
    glGetIntegerv(GL_VIEWPORT, v);
    std::copy(v, v + 4, c.viewport);
    // This reads the top of the projection stack, so between renderBegin2D and renderEnd2D it
    // would record the 2D matrix.
    glGetDoublev(GL_PROJECTION_MATRIX, c.projection);
    c.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    c.normalArray = glIsEnabled(GL_NORMAL_ARRAY);
    c.colourArray = glIsEnabled(GL_COLOR_ARRAY);
    // Per unit, through the probed entry points; unit 0 alone without them.
    const GlCaps& caps = glCaps();
    // Without the entry points these defaults stay, and both recorded units come out as 0.
    GLint active = GL_TEXTURE0, client = GL_TEXTURE0;
    const bool units = caps.activeTextureProc && caps.clientActiveTextureProc;
    if (units) {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client);
    }
    // The queries below answer for the selected unit only, so each unit is selected in turn. Both
    // selectors move together, because the texture coordinate array belongs to the client unit and
    // the other values to the active one.
    for (int u = 0; u < (units ? GL_CACHE_UNITS : 1); u++) {
        if (units) {
            caps.activeTextureProc(GLenum(GL_TEXTURE0 + u));
            caps.clientActiveTextureProc(GLenum(GL_TEXTURE0 + u));
        }
        for (size_t k = 0; k < std::size(kUnitCaps); k++) c.unitEnabled[u][k] = glIsEnabled(kUnitCaps[k]);
        glGetIntegerv(GL_TEXTURE_BINDING_1D, v);
        c.texture1d[u] = GLuint(v[0]);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, v);
        c.texture2d[u] = GLuint(v[0]);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, v);
        c.envMode[u] = v[0];
        c.texCoordArray[u] = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    }
    // The loop ends on the last unit; without this, later texture calls would go there instead of
    // to the caller's unit.
    if (units) {
        caps.activeTextureProc(GLenum(active));
        caps.clientActiveTextureProc(GLenum(client));
    }
    // Units are recorded as offsets: GL_TEXTURE1 becomes 1.
    c.activeUnit = int32_t(active - GL_TEXTURE0);
    c.clientUnit = int32_t(client - GL_TEXTURE0);
}

// The GL call is made even if the record already holds that value. A switch the cache does not
// keep still reaches the GL and is just not written down.
void glCacheSetEnabled(GLenum cap, bool on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
    if (uint8_t* slot = capSlot(cap)) *slot = on;
    // stencilZero says the stencil buffer is known to hold zeros. Once the test is on, draws may
    // write to it, so the claim is dropped.
    if (cap == GL_STENCIL_TEST && on) glCache().stencilZero = 0;
}

void glCacheEnable(GLenum cap) { glCacheSetEnabled(cap, true); }
void glCacheDisable(GLenum cap) { glCacheSetEnabled(cap, false); }

// Answers from the record without asking the GL. A per-unit switch is answered for the active
// unit, and one that is not kept gives false.
bool glCacheIsEnabled(GLenum cap) {
    const uint8_t* slot = capSlot(cap);
    return slot && *slot;
}

bool glCacheWasEnabled(const GlStateCache& state, GLenum cap) {
    // The cast only lets capSlot be shared: it computes an address and nothing is written through
    // it. Per-unit switches are looked up under the unit active in the given state, not the
    // present one.
    const uint8_t* slot = capSlot(cap, const_cast<GlStateCache&>(state));
    return slot && *slot;
}

void glCacheClear(GLbitfield mask) {
    glClear(mask);
    GlStateCache& c = glCache();
    // With the scissor test on, the clear may reach only a rectangle, and with the stencil test
    // on, draws may write again, so neither case may claim a zeroed buffer. The claim also rests
    // on the clear value 0 set in renderStartState.
    if ((mask & GL_STENCIL_BUFFER_BIT) && !glCacheIsEnabled(GL_SCISSOR_TEST) && !glCacheIsEnabled(GL_STENCIL_TEST))
        c.stencilZero = 1;
}

void glCacheBlendFunc(GLenum src, GLenum dst) {
    glBlendFunc(src, dst);
    glCache().blendSrc = src;
    glCache().blendDst = dst;
}

void glCacheDepthMask(bool on) {
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    glCache().depthMask = on;
}

void glCacheDepthFunc(GLenum func) {
    glDepthFunc(func);
    glCache().depthFunc = func;
}

void glCacheStencilFunc(GLenum func, GLint ref, GLuint mask) {
    glStencilFunc(func, ref, mask);
    glCache().stencilTest = {func, ref, mask};
}

void glCacheStencilOp(GLenum fail, GLenum depthFail, GLenum pass) {
    glStencilOp(fail, depthFail, pass);
    glCache().stencilOps = {fail, depthFail, pass};
}

void glCacheColorMask(bool r, bool g, bool b, bool a) {
    glColorMask(r, g, b, a);
    uint8_t* m = glCache().colourMask;
    m[0] = r, m[1] = g, m[2] = b, m[3] = a;
}

void glCacheCullFace(GLenum face) {
    glCullFace(face);
    glCache().cullFace = face;
}

void glCacheFrontFace(GLenum winding) {
    glFrontFace(winding);
    glCache().frontFace = winding;
}

void glCachePolygonMode(GLenum face, GLenum mode) {
    glPolygonMode(face, mode);
    GlStateCache& c = glCache();
    // Slot 0 is the front and slot 1 the back; GL_FRONT_AND_BACK passes both tests. GL_BACK with
    // GL_LINE, as the outline uses, leaves slot 0 alone.
    if (face != GL_BACK) c.polygonMode[0] = mode;
    if (face != GL_FRONT) c.polygonMode[1] = mode;
}

void glCacheColour(float r, float g, float b, float a) {
    glColor4f(r, g, b, a);
    // The alpha kept here matters to drawSceneEntry, which replaces the colour but carries the
    // caller's alpha over.
    float* c = glCache().colour;
    c[0] = r, c[1] = g, c[2] = b, c[3] = a;
}

void glCacheColourv(const float* rgba) { glCacheColour(rgba[0], rgba[1], rgba[2], rgba[3]); }

void glCacheBindTexture(GLenum target, GLuint texture) {
    glBindTexture(target, texture);
    GlStateCache& c = glCache();
    // A binding belongs to the active texture unit, so it is recorded there. Targets other than 1D
    // and 2D are bound but not recorded.
    const int u = std::clamp(c.activeUnit, 0, GL_CACHE_UNITS - 1);
    if (target == GL_TEXTURE_2D) c.texture2d[u] = texture;
    if (target == GL_TEXTURE_1D) c.texture1d[u] = texture;
}

void glCacheTexEnvMode(GLint mode) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    GlStateCache& c = glCache();
    c.envMode[std::clamp(c.activeUnit, 0, GL_CACHE_UNITS - 1)] = mode;
}

void glCacheActiveUnit(int32_t unit) {
    // Without the entry point the call does nothing and the record keeps its unit, so calls meant
    // for another unit act on the current one.
    if (!glCaps().activeTextureProc) return;
    glCaps().activeTextureProc(GLenum(GL_TEXTURE0 + unit));
    glCache().activeUnit = unit;
}

// The client unit is a separate selector: it steers glTexCoordPointer and the texture coordinate
// array, while glCacheActiveUnit steers bindings, environment and switches.
void glCacheClientUnit(int32_t unit) {
    if (!glCaps().clientActiveTextureProc) return;
    glCaps().clientActiveTextureProc(GLenum(GL_TEXTURE0 + unit));
    glCache().clientUnit = unit;
}

void glCacheClientArray(GLenum array, bool on) {
    if (on)
        glEnableClientState(array);
    else
        glDisableClientState(array);
    GlStateCache& c = glCache();
    if (array == GL_VERTEX_ARRAY) c.vertexArray = on;
    if (array == GL_NORMAL_ARRAY) c.normalArray = on;
    if (array == GL_COLOR_ARRAY) c.colourArray = on;
    // Of these arrays only the texture coordinates are kept per client unit; the others exist
    // once.
    if (array == GL_TEXTURE_COORD_ARRAY) c.texCoordArray[std::clamp(c.clientUnit, 0, GL_CACHE_UNITS - 1)] = on;
}

void glCacheMatrixMode(GLenum mode) {
    glMatrixMode(mode);
    glCache().matrixMode = mode;
}

void glCacheViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    glViewport(x, y, width, height);
    int32_t* v = glCache().viewport;
    v[0] = x, v[1] = y, v[2] = width, v[3] = height;
}

void glCacheLoadProjection(const double m[16]) {
    GLfloat f[16];
    for (int i = 0; i < 16; i++) {
        f[i] = GLfloat(m[i]);
        // The record takes the rounded float, so it equals what the GL was given: 0.1 is kept as
        // about 0.1000000015.
        glCache().projection[i] = f[i];
    }
    glCacheMatrixMode(GL_PROJECTION);
    glLoadMatrixf(f);
    // The mode ends as modelview whatever it was before, so a caller working in another mode must
    // select it again.
    glCacheMatrixMode(GL_MODELVIEW);
}
