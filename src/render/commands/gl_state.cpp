// GL STATE: blending, the blend function, the current alpha, clearing, stencil masks and the
// polygon stipple, chosen by the NAME text and the rounded VALUE.
#include "render/commands/commands_internal.h"

#include "geometry/nearest.h"  // VALUE rounding
#include "render/gl_state_cache.h"

#include <GL/gl.h>

#include <limits>

namespace {

void screenBlendCommand(int32_t n) {
    if (n == 0) glCacheDisable(GL_BLEND);
    else if (n == 1) glCacheEnable(GL_BLEND);
}

void screenBlendFuncCommand(int32_t n) {
    static const GLenum kFuncs[5][2] = {
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, {GL_SRC_ALPHA, GL_ONE}, {GL_ONE, GL_ONE},
        {GL_DST_COLOR, GL_SRC_COLOR},           {GL_SRC_ALPHA, GL_SRC_COLOR},
    };
    if (n >= 0 && n < 5) glCacheBlendFunc(kFuncs[n][0], kFuncs[n][1]);
}

void screenClearCommand(int32_t n) {
    GLbitfield mask = 0;
    if (n & 1) mask |= GL_COLOR_BUFFER_BIT;
    if (n & 2) mask |= GL_DEPTH_BUFFER_BIT;
    if (n & 4) mask |= GL_STENCIL_BUFFER_BIT;
    glCacheClear(mask);  // called even with no bit set
}

// 0 starts a mask (whatever is drawn next marks the stencil), 1 draws inside it, -1 ends it.
void screenStencilCommand(int32_t n) {
    if (n == 0) {
        glCacheDisable(GL_BLEND);
        glCacheDisable(GL_LIGHTING);
        glCacheDisable(GL_TEXTURE_2D);
        glCacheDepthMask(GL_FALSE);
        glCacheDisable(GL_DEPTH_TEST);
        glCacheEnable(GL_STENCIL_TEST);
        glCacheColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glCacheStencilFunc(GL_ALWAYS, 1, ~0u);
        glCacheStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    } else if (n == 1) {
        glCacheColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glCacheStencilFunc(GL_NOTEQUAL, 0, ~0u);
        glCacheStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glCacheEnable(GL_TEXTURE_2D);
        glCacheDepthMask(GL_TRUE);
        glCacheEnable(GL_DEPTH_TEST);
        glCacheEnable(GL_STENCIL_TEST);
    } else if (n == -1) {
        glCacheColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glCacheEnable(GL_TEXTURE_2D);
        glCacheDepthMask(GL_TRUE);
        glCacheEnable(GL_DEPTH_TEST);
        glCacheDisable(GL_STENCIL_TEST);
    }
}

// A small linear congruential generator; the pattern it makes stays for the rest of the run.
uint8_t stippleRandomByte(SequenceState& s) {
    s.randomState = s.randomState * 1103515245u + 12345u;
    return uint8_t(s.randomState >> 16);
}

void screenStippleCommand(int32_t n) {
    SequenceState& s = sequenceState();
    if (n == 0) {
        glCacheDisable(GL_POLYGON_STIPPLE);
        return;
    }
    if (n != 1 && n != -1) return;
    if (n == -1)
        for (uint8_t& b : s.stipple) b = stippleRandomByte(s);
    glCacheEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(s.stipple);
}


void screenAlphaCommand(int32_t, float value) { glCacheColour(1, 1, 1, value); }

// Each name with its handler and the rounded values that do something.
struct GlStateName {
    const char* name;
    void (*run)(int32_t n, float value);
    float minimum, maximum;
    bool rounded;
};

const GlStateName kGlStateNames[] = {
    {"BLEND", [](int32_t n, float) { screenBlendCommand(n); }, 0, 1, true},
    {"BLENDFUNC", [](int32_t n, float) { screenBlendFuncCommand(n); }, 0, 4, true},
    {"ALPHA", screenAlphaCommand, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), false},
    {"CLEAR", [](int32_t n, float) { screenClearCommand(n); }, 0, 7, true},
    {"STENCIL", [](int32_t n, float) { screenStencilCommand(n); }, -1, 1, true},
    {"STIPPLE", [](int32_t n, float) { screenStippleCommand(n); }, -1, 1, true},
};

const GlStateName* findStateName(const std::string& name) {
    for (const GlStateName& s : kGlStateNames)
        if (name == s.name) return &s;
    return nullptr;
}

}  // namespace

std::vector<ParamChoice> screenStateChoices() {
    std::vector<ParamChoice> choices;
    for (const GlStateName& s : kGlStateNames) choices.push_back({s.name, s.minimum, s.maximum, s.rounded});
    return choices;
}

void screenStateCommand(const CommandRun& run) {
    const GlStateName* s = findStateName(commandText(run, "NAME"));
    if (!s) return;
    float value = commandNumber(run, "VALUE");
    s->run(nearest(value), value);
}
