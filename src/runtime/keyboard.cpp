// The keyboard during the show: Escape quits; a few keys switch debug views and lighting; space,
// the brackets and the backslash pause and loop the show.
#include <GL/gl.h>

#include "render/gl_state_cache.h"  // the wireframe switch
#include "render/glcaps.h"   // the lighting switches
#include "runtime/free_camera.h"
#include "runtime/playback.h"
#include "runtime/runtime.h"
#include "runtime/scrub.h"
#include "script/script.h"   // the first scene's camera

void handleKey(unsigned char key, int, int) {
    if (freeCameraKey(key)) return;  // g, r, x, and its movement keys while it flies
    switch (key) {
        case 27: platformExit(0);
        case '1': case '2': case '3': case '4': sceneSetFirstCamera(key - '1'); break;
        case 'b': glCapsSetDot3(true); break;
        case 'e': glCapsSetDot3(false); break;
        case 'm': glCapsSetMultitexture(true); break;
        case 't': glCapsSetMultitexture(false); break;
        case 'c': glCapsSetSeparateSpecular(false); break;
        case 's': glCapsSetSeparateSpecular(true); break;
        case 'd': runtimeState().statsVisible = !runtimeState().statsVisible; break;
        case 'f': glCachePolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
        case 'w': glCachePolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
        // Moving through the show (the arrow, page and home keys are in handleSpecialKey).
        case ' ': playbackTogglePause(); break;
        case '[': playbackMarkLoopStart(runtimeState().frameTimeMs); break;
        case ']': playbackMarkLoopEnd(runtimeState().frameTimeMs); break;
        case '\\': playbackClearLoop(); break;
        // Stepping for authors (the event jumps are the up and down arrows).
        case ',': scrubStepFrame(-1); break;
        case '.': scrubStepFrame(1); break;
        case '-': scrubSlower(); break;
        case '=': case '+': scrubFaster(); break;
        case '<': scrubJumpToMarker(-1); break;
        case '>': scrubJumpToMarker(1); break;
        default: break;
    }
}
