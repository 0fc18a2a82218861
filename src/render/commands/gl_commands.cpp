// Commands of kind "GL": the table of actions, the full-screen colour layer and the clear colour.
#include "render/commands/commands_internal.h"

#include <GL/gl.h>

#include <array>
#include <limits>

#include "render/gl_context.h"  // the 2D drawing space
#include "render/glcaps.h"      // whether the frame has an alpha channel
#include "render/gl_state_cache.h"

namespace {

// A full-viewport quad in one colour, blended with whatever blending is set. Lighting stays off.
// A layer that cannot change a pixel (nothing added, the frame kept) rasterises nothing.
void screenFullScreenPoly(const CommandRun& run) {
    float r = commandNumber(run, "R"), g = commandNumber(run, "G"), b = commandNumber(run, "B");
    float a = commandNumber(run, "A");
    const std::array<float, 4> saved{glCache().colour[0], glCache().colour[1], glCache().colour[2], glCache().colour[3]};
    glCacheDisable(GL_LIGHTING);
    glCacheDisable(GL_TEXTURE_2D);
    glCacheDepthMask(GL_FALSE);
    glCacheDisable(GL_DEPTH_TEST);
    glCacheColour(r, g, b, a);
    if (screenLayerLeavesFrame(glCache(), glCache().colour, glCaps().frameAlpha))
        renderFullScreenQuadUnseen();
    else
        renderFullScreenQuad();
    glCacheEnable(GL_DEPTH_TEST);
    glCacheEnable(GL_TEXTURE_2D);
    glCacheDepthMask(GL_TRUE);
    glCacheColourv(saved.data());
}

void screenClearColorCommand(const CommandRun& run) {
    glClearColor(commandNumber(run, "R"), commandNumber(run, "G"), commandNumber(run, "B"), commandNumber(run, "A"));
}

CommandParamRule number(const char* name) { return {name}; }

}  // namespace

std::vector<SequenceAction> screenCommandActions() {
    const CommandParamRule layer{"", ParamUse::Integer, ParamTarget::None, 0, 255};
    CommandParamRule range1 = layer, range2 = layer;
    range1.name = "RANGE1";
    range2.name = "RANGE2";
    return {
        {"FULLSCREENPOLY", nullptr, [](const CommandRun& run, CommandPass&) { screenFullScreenPoly(run); },
         {number("R"), number("G"), number("B"), number("A")}},
        {"CLEARCOLOR", nullptr, [](const CommandRun& run, CommandPass&) { screenClearColorCommand(run); },
         {number("R"), number("G"), number("B"), number("A")}},
        {"STATE", nullptr, [](const CommandRun& run, CommandPass&) { screenStateCommand(run); },
         {{"NAME", ParamUse::Text, ParamTarget::StateName, -std::numeric_limits<float>::infinity(),
           std::numeric_limits<float>::infinity(), screenStateChoices()},
          number("VALUE")}},
        {"VIEWPORT", nullptr, [](const CommandRun& run, CommandPass& pass) { screenViewportCommand(run, pass); },
         {number("X"), number("Y"), number("DX"), number("DY")}},
        {"GRAB", nullptr, screenGrabCommand,
         {{"NAME", ParamUse::Text, ParamTarget::Material}, number("X"), number("Y"), number("TIMEPOS"), range1,
          range2}},
    };
}
