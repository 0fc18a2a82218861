// Probing the GL implementation once the display exists.
#include "render/glcaps.h"

#include <GL/freeglut.h>  // glutExtensionSupported

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gl_proc.h"
#include "platform/message_box.h"
#include "texture/texture_settings.h"

#ifndef GL_LIGHT_MODEL_COLOR_CONTROL
#define GL_LIGHT_MODEL_COLOR_CONTROL 0x81F8
#define GL_SINGLE_COLOR 0x81F9
#define GL_SEPARATE_SPECULAR_COLOR 0x81FA
#endif
#ifndef GL_LINEAR_MIPMAP_LINEAR
#define GL_LINEAR_MIPMAP_LINEAR 0x2703
#endif

// Asks the current GL context what it can do and keeps the answers in one record that the drawing
// code reads. probeGlCaps fills it from the vendor strings, the extension list and the launch
// choices, and sets the texture filters, depth, size limit and compression in the shared texture
// settings. It needs a current window, and runs before renderStartState. The glCapsSet functions
// adjust single features afterwards, until the next probe starts the record afresh.
GlCaps& glCaps() {
    static GlCaps caps;
    return caps;
}

namespace {
// The "software renderer" test: the system's own renderer is not hardware accelerated. On Mesa
// those are llvmpipe, softpipe and the classic software rasteriser.
bool capsIsSoftwareRenderer(const char* vendor, const char* renderer) {
    if (vendor && std::strcmp(vendor, "Microsoft Corporation") == 0) return true;
    // glGetString can return null; with no renderer name to search, the display counts as
    // accelerated.
    if (!renderer) return false;
    std::string r = renderer;
    // A substring search is used because Mesa puts more text after the name, as in "llvmpipe (LLVM
    // ...)".
    return r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
           r.find("Software Rasterizer") != std::string::npos || r.find("swrast") != std::string::npos;
}

bool capsHasExtension(const char* name) { return glutExtensionSupported(name) != 0; }

// An entry point counts only when the extension is advertised: Mesa hands out pointers for any
// name.
void* capsEntryPoint(bool advertised, const char* name) { return advertised ? platformProcAddress(name) : nullptr; }
}  // namespace

// The entry points go too, so until the next probe glCacheActiveUnit and glCacheClientUnit do
// nothing.
void glCapsReset() { glCaps() = GlCaps{}; }

// Takes the value as given, without comparing it with what the probe found.
void glCapsSetDot3(bool on) { glCaps().dot3 = on; }

// Multitexturing can only come back on where its entry points exist.
void glCapsSetMultitexture(bool on) {
    GlCaps& caps = glCaps();
    // Only the flag changes. The entry points stay, so unit selection still works with
    // multitexturing switched off and it can be switched on again.
    caps.multitexture = on && caps.clientActiveTextureProc && caps.activeTextureProc;
}

void glCapsSetSeparateSpecular(bool on) {
    // Without the extension the GL would reject this light model setting as an invalid enum. The
    // flag tells what is supported, not what is in use, so it is left unchanged.
    if (!glCaps().separateSpecular) return;
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, on ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
}

void probeGlCaps(const GlProbeChoices& launch) {
    GlCaps& caps = glCaps();
    TextureSettings& tex = textureSettings();
    caps = GlCaps{};

    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (capsIsSoftwareRenderer(vendor, renderer)) {
        if (launch.softwareNotice == GlSoftwareNotice::Box)
            messageBox("This mode is not 3d-hardware-accelerated by your video card.\rPlease choose another mode in "
                       "the Settings Screen.",
                       "Warning");
        else if (launch.softwareNotice == GlSoftwareNotice::Line)
            std::fprintf(stderr, "tovexa: this display is not 3d-hardware-accelerated (%s): textures are not filtered\n",
                         renderer ? renderer : "unknown renderer");
        caps.accelerated = 0;
    } else {
        caps.accelerated = 1;
    }
    if (caps.accelerated) {
        // Trilinear blends the two nearest mipmap levels; the other choice filters within one,
        // which can show a visible step between levels.
        tex.mipFilter = launch.trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
        tex.normalFilter = GL_LINEAR;
    } else {
        // GL_NEAREST as the minifying filter uses no mipmaps at all.
        tex.mipFilter = tex.normalFilter = GL_NEAREST;
    }

    bool cva = capsHasExtension("GL_EXT_compiled_vertex_array");
    caps.lockArraysProc = reinterpret_cast<GlLockArraysProc>(capsEntryPoint(cva, "glLockArraysEXT"));
    caps.unlockArraysProc = reinterpret_cast<GlUnlockArraysProc>(capsEntryPoint(cva, "glUnlockArraysEXT"));
    // Locking needs its unlock, so one missing pointer turns the pair off, and bindArrays then
    // skips both calls.
    caps.lockArrays = caps.lockArraysProc && caps.unlockArraysProc;

    bool mt = capsHasExtension("GL_ARB_multitexture");
    caps.clientActiveTextureProc = reinterpret_cast<GlActiveTextureProc>(capsEntryPoint(mt, "glClientActiveTextureARB"));
    caps.activeTextureProc = reinterpret_cast<GlActiveTextureProc>(capsEntryPoint(mt, "glActiveTextureARB"));
    caps.multitexture = caps.clientActiveTextureProc && caps.activeTextureProc;

    // The same feature may be advertised under either name, so one of the two is enough.
    caps.envCombine = capsHasExtension("GL_EXT_texture_env_combine") || capsHasExtension("GL_ARB_texture_env_combine");
    caps.envAdd = capsHasExtension("GL_EXT_texture_env_add") || capsHasExtension("GL_ARB_texture_env_add");
    caps.texgenReflection = capsHasExtension("GL_NV_texgen_reflection") || capsHasExtension("GL_EXT_texgen_reflection");
    caps.separateSpecular = capsHasExtension("GL_EXT_separate_specular_color");
    caps.pnTriangles = capsHasExtension("GL_ATI_pn_triangles");
    // The flag follows the extension list alone; the two pointers are fetched separately and can
    // be null while it is set.
    if (caps.pnTriangles) {
        caps.pnTrianglesiProc = reinterpret_cast<GlPnTrianglesiProc>(platformProcAddress("glPNTrianglesiATI"));
        caps.pnTrianglesfProc = reinterpret_cast<GlPnTrianglesfProc>(platformProcAddress("glPNTrianglesfATI"));
    }
    tex.compressionOn = capsHasExtension("GL_ARB_texture_compression");
    caps.dot3 = capsHasExtension("GL_EXT_texture_env_dot3") || capsHasExtension("GL_ARB_texture_env_dot3");

    // This test must come before the choice is applied below, while compressionOn still means
    // support. Wanted but missing gives the warning; supported but not wanted is switched off
    // silently.
    if (launch.compression && !tex.compressionOn)
        messageBox("Texture Compression is not supported by your video card.\rPlease disable it in the Settings "
                   "Screen.",
                   "Warning");
    if (!launch.compression) tex.compressionOn = false;
    tex.textureDepth = launch.textureDepth;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    tex.maxTextureSize = maxSize;
    glCapsProbeFramebuffer();
}

// These values belong to the framebuffer rather than the implementation, so they can be read again
// without a full probe. writesFrontDepths relies on depthBits being above 0.
void glCapsProbeFramebuffer() {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    glCaps().depthBits = bits;
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    glCaps().frameAlpha = alphaBits > 0;
}
