// GL VIEWPORT and GRAB: drawing into a part of the window and copying the frame buffer into a
// material's texture, including a time grab that renders other layers at another tick first.
#include "render/commands/commands_internal.h"

#include "geometry/nearest.h"           // rounding of sizes and ticks
#include "render/gl_context.h"          // the window size
#include "script/material.h"            // the grab's target texture
#include "texture/texture_settings.h"   // the maximum texture size
#include "render/gl_state_cache.h"

#include <GL/gl.h>

#include <algorithm>

void restoreSavedViewport() {
    const int32_t* v = sequenceState().savedViewport;
    glCacheViewport(v[0], v[1], v[2], v[3]);
}

namespace {

int32_t maxTextureSide() { return textureSettings().maxTextureSize; }

void saveViewport() {
    for (int i = 0; i < 4; i++) sequenceState().savedViewport[i] = glCache().viewport[i];
}

// A grab is no larger than a texture may be, nor than the window.
void clampGrabSize(float& x, float& y) {
    int32_t maxTex = maxTextureSide(), width, height;
    if (nearest(x) > maxTex) x = float(maxTex);
    if (nearest(y) > maxTex) y = float(maxTex);
    renderWindowSize(width, height);
    if (nearest(x) > width) x = float(width);
    if (nearest(y) > height) y = float(height);
}

// Renders layers range1 ... range2 as at tick tp (or now, past the end) into the window's
// lower-left corner and copies that to the texture. A constant TIMEPOS then becomes 0, so the
// grab happens once.
void timeGrab(const CommandRun& run, CommandPass& pass, uint32_t texture, float x, float y, float timePos) {
    SequenceState& s = sequenceState();
    saveViewport();
    clampGrabSize(x, y);
    glCacheViewport(0, 0, nearest(x), nearest(y));
    s.viewportChanged = true;
    int32_t tp = nearest(double(timePos) * 60.0);
    bool pastEnd = tp > pass.sequence.end;
    int32_t at = pastEnd ? run.now : tp;
    runSequence(pass.sequence, {at, at, false, nearest(commandNumber(run, "RANGE1")),
                                nearest(commandNumber(run, "RANGE2"))});
    copyToTexture(0, 0, nearest(x), nearest(y), texture);
    restoreSavedViewport();
    s.viewportChanged = false;
    if (!pastEnd)
        for (SequenceParam& p : pass.command.params)
            if (p.name == "TIMEPOS") p.constant = 0;
}

}  // namespace

// Only the main pass changes the viewport; a second VIEWPORT in a pass is ignored unless one of
// its values is 0 or less, which restores the viewport saved by the first.
void screenViewportCommand(const CommandRun& run, const CommandPass& pass) {
    if (!pass.finish) return;
    SequenceState& s = sequenceState();
    float x = commandNumber(run, "X"), y = commandNumber(run, "Y");
    float dx = commandNumber(run, "DX"), dy = commandNumber(run, "DY");
    if (s.viewportChanged) {
        if (x <= 0 || y <= 0 || dx <= 0 || dy <= 0) {
            restoreSavedViewport();
            s.viewportChanged = false;
        }
        return;
    }
    saveViewport();
    int32_t maxTex = maxTextureSide(), width, height;
    if (nearest(dx) > maxTex) dx = float(maxTex);
    if (nearest(dy) > maxTex) dy = float(maxTex);
    renderWindowSize(width, height);
    if (nearest(dx + x) > width) dx = float(width) - x;
    if (nearest(dy + y) > height) dy = float(height) - y;
    glCacheViewport(nearest(x), nearest(y), nearest(dx), nearest(dy));
    s.viewportChanged = true;
}

// A GRAB whose NAME names no material does nothing.
void screenGrabCommand(const CommandRun& run, CommandPass& pass) {
    int m = findMaterial(commandText(run, "NAME"));
    if (m < 0) return;
    uint32_t texture = uint32_t(materialList().items[size_t(m)].texture);
    float x = commandNumber(run, "X"), y = commandNumber(run, "Y");
    float timePos = commandNumber(run, "TIMEPOS");
    if (timePos < 0) {
        clampGrabSize(x, y);
        copyToTexture(0, 0, nearest(x), nearest(y), texture);
        SequenceState& s = sequenceState();
        if (s.viewportChanged && pass.finish) {
            restoreSavedViewport();
            s.viewportChanged = false;
        }
    } else if (timePos > 0 && pass.finish) {
        timeGrab(run, pass, texture, x, y, timePos);
    }
}

void copyToTexture(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t texture) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glCacheBindTexture(GL_TEXTURE_2D, texture);
    uint32_t maxTex = uint32_t(maxTextureSide());
    uint32_t w = std::min(uint32_t(width), maxTex), h = std::min(uint32_t(height), maxTex);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, x, y, GLsizei(w), GLsizei(h));
}
