// Commands of kind "GL": the table of actions, the full-screen colour layer and the clear colour.
#include "sequence/sequence_internal.h"

#include <GL/gl.h>

#include "render/gl_context.h"  // the 2D drawing space

#include <string_view>

namespace {

// A full-viewport quad in one colour, blended with whatever blending is set. Lighting stays off.
void glFullScreenPoly(const CommandRun& run) {
    float r = commandNumber(run, "R"), g = commandNumber(run, "G"), b = commandNumber(run, "B");
    float a = commandNumber(run, "A");
    GLfloat saved[4];
    glGetFloatv(GL_CURRENT_COLOR, saved);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glColor4f(r, g, b, a);
    renderBegin2D(1);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(0, 1, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(1, 0, 0);
    glEnd();
    renderEnd2D();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    glColor4fv(saved);
}

void glClearColorCommand(const CommandRun& run) {
    glClearColor(commandNumber(run, "R"), commandNumber(run, "G"), commandNumber(run, "B"), commandNumber(run, "A"));
}

struct GlAction {
    std::string_view action;
    void (*run)(const CommandRun&, CommandPass&);
};

const GlAction kGlActions[] = {
    {"FULLSCREENPOLY", [](const CommandRun& run, CommandPass&) { glFullScreenPoly(run); }},
    {"CLEARCOLOR", [](const CommandRun& run, CommandPass&) { glClearColorCommand(run); }},
    {"STATE", [](const CommandRun& run, CommandPass&) { glStateCommand(run); }},
    {"VIEWPORT", [](const CommandRun& run, CommandPass& pass) { glViewportCommand(run, pass); }},
    {"GRAB", glGrabCommand},
};

}  // namespace

void runGlCommand(const CommandRun& run, CommandPass& pass) {
    for (const GlAction& a : kGlActions)
        if (std::string_view(run.command.action) == a.action) {
            a.run(run, pass);
            return;
        }
}
