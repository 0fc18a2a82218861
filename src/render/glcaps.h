#pragma once
// What the OpenGL implementation offers, probed once when the display opens.
#include <GL/gl.h>
#include <cstdint>

typedef void (*GlLockArraysProc)(GLint first, GLsizei count);
typedef void (*GlUnlockArraysProc)();
typedef void (*GlActiveTextureProc)(GLenum texture);
typedef void (*GlPnTrianglesiProc)(GLenum pname, GLint param);
typedef void (*GlPnTrianglesfProc)(GLenum pname, GLfloat param);

struct GlCaps {
    uint8_t accelerated = 0;
    uint8_t lockArrays = 0;
    GlLockArraysProc lockArraysProc = nullptr;
    GlUnlockArraysProc unlockArraysProc = nullptr;
    uint8_t multitexture = 0;
    GlActiveTextureProc clientActiveTextureProc = nullptr;
    GlActiveTextureProc activeTextureProc = nullptr;
    uint8_t envCombine = 0;
    uint8_t envAdd = 0;
    uint8_t texgenReflection = 0;
    uint8_t separateSpecular = 0;
    uint8_t pnTriangles = 0;
    GlPnTrianglesiProc pnTrianglesiProc = nullptr;
    GlPnTrianglesfProc pnTrianglesfProc = nullptr;
    uint8_t dot3 = 0;
    uint8_t frameAlpha = 1;  // the frame buffer keeps an alpha channel (until the probe says it has none)
    int32_t depthBits = 0;  // of the framebuffer drawn into
    uint8_t multisampled = 0;  // it covers sample points rather than pixel centres
};

GlCaps& glCaps();
void glCapsReset();  // everything off, as before the probe (tests call it)
// The depth buffer's bits and whether there is an alpha channel again, after the frames go to
// another framebuffer.
void glCapsProbeFramebuffer();

// The viewer's switches during the show: dot3 bump mapping, multitexturing (only where its entry
// points exist) and the separate specular colour (only where the extension exists).
void glCapsSetDot3(bool on);
void glCapsSetMultitexture(bool on);
void glCapsSetSeparateSpecular(bool on);

// How a renderer without hardware acceleration is reported: the warning box that sends the viewer
// back to the launcher's Settings Screen where the launcher chose the mode, one line on standard
// error where the command line did, nothing in an offline capture (which expects to render in
// software).
enum class GlSoftwareNotice { Box, Line, None };

// The launcher's choices that the probe turns into texture settings.
struct GlProbeChoices {
    int32_t trilinear = 0;
    int32_t compression = 0;
    int32_t textureDepth = 0;
    GlSoftwareNotice softwareNotice = GlSoftwareNotice::Box;
};

// Fills glCaps() and the filter and compression fields of textureSettings() from the current
// context and the launcher's trilinear and compression choices.
void probeGlCaps(const GlProbeChoices& launch);
