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
};

GlCaps& glCaps();

// Fills glCaps() and the filter and compression fields of textureSettings() from the current
// context and the launcher's trilinear and compression choices.
void probeGlCaps();
