// Commands of kind "GL": the table of actions, the full-screen colour layer and the clear colour.
#include "sequence/sequence_internal.h"

#include <GL/gl.h>

#include "render/gl_context.h"  // the 2D drawing space


namespace {

// A full-viewport quad in one colour, blended with whatever blending is set. Lighting stays off.
void screenFullScreenPoly(const CommandRun& run) {
    float r = commandNumber(run, "R"), g = commandNumber(run, "G"), b = commandNumber(run, "B");
    float a = commandNumber(run, "A");
    GLfloat saved[4];
    // glColor4f below changes the current colour, so it is saved here and put back at the end. The
    // other states are not saved: depth test, depth writes and texturing are on afterwards,
    // whatever they were before.
    glGetFloatv(GL_CURRENT_COLOR, saved);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    // Without the depth test the quad covers everything already drawn, whatever its depth.
    glDisable(GL_DEPTH_TEST);
    glColor4f(r, g, b, a);
    renderFullScreenQuad();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    glColor4fv(saved);
}

// This only stores the colour; the screen changes at the next clear of the colour buffer, such as
// STATE with CLEAR and a VALUE of 1.
void screenClearColorCommand(const CommandRun& run) {
    glClearColor(commandNumber(run, "R"), commandNumber(run, "G"), commandNumber(run, "B"), commandNumber(run, "A"));
}

// The rule keeps its infinite default limits, so no number is out of range.
CommandParamRule number(const char* name) { return {name}; }

}  // namespace

// RANGE1 and RANGE2 are rounded and accept 0 to 255. The rows leave the run handler null and fill
// runInPass, the one runGlCommand calls.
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
         {{"NAME", ParamUse::Text, ParamTarget::StateName}, number("VALUE")}},
        {"VIEWPORT", nullptr, [](const CommandRun& run, CommandPass& pass) { screenViewportCommand(run, pass); },
         {number("X"), number("Y"), number("DX"), number("DY")}},
        {"GRAB", nullptr, screenGrabCommand,
         {{"NAME", ParamUse::Text, ParamTarget::Material}, number("X"), number("Y"), number("TIMEPOS"), range1,
          range2}},
    };
}

// An action missing from the table, or one without a pass handler, does nothing.
void runGlCommand(const CommandRun& run, CommandPass& pass) {
    const SequenceAction* a = sequenceFindAction("GL", run.command.action);
    if (a && a->runInPass) a->runInPass(run, pass);
}
