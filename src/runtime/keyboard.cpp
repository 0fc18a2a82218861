// The keyboard during the show: Escape quits; a few keys switch debug views and lighting; space,
// the brackets and the backslash pause and loop the show.
#include <GL/gl.h>

#include "launcher/glcaps.h"
#include "runtime/playback.h"
#include "runtime/runtime.h"
#include "script/script.h"

#ifndef GL_LIGHT_MODEL_COLOR_CONTROL
#define GL_LIGHT_MODEL_COLOR_CONTROL 0x81F8
#define GL_SINGLE_COLOR 0x81F9
#define GL_SEPARATE_SPECULAR_COLOR 0x81FA
#endif

void handleKey(unsigned char key, int, int) {
    GlCaps& caps = glCaps();
    switch (key) {
        case 27: runtimeExit(0);
        case '1': case '2': case '3': case '4': sceneSetFirstCamera(key - '1'); break;
        case 'b': caps.dot3 = 1; break;
        case 'e': caps.dot3 = 0; break;
        // Multitexturing can only come back on where its entry points exist.
        case 'm': if (caps.clientActiveTextureProc && caps.activeTextureProc) caps.multitexture = 1; break;
        case 't': caps.multitexture = 0; break;
        case 'c': if (caps.separateSpecular) glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR); break;
        case 's':
            if (caps.separateSpecular) glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
            break;
        case 'd': runtimeState().statsVisible = !runtimeState().statsVisible; break;
        case 'f': glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
        case 'w': glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
        // Moving through the show (the arrow, page and home keys are in handleSpecialKey).
        case ' ': playbackTogglePause(); break;
        case '[': playbackMarkLoopStart(runtimeState().frameTimeMs); break;
        case ']': playbackMarkLoopEnd(runtimeState().frameTimeMs); break;
        case '\\': playbackClearLoop(); break;
        default: break;
    }
}
