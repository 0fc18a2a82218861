// Stroke-font text, the loading frames and the statistics overlay.
#include "render/gl_context.h"  // the 2D drawing space
#include "runtime/overlay.h"

#include <GL/freeglut.h>  // stroke font

#include <cstdio>

#include "platform/audio.h"  // the playing speed
#include "render/frame_stats.h"
#include "runtime/clock.h"
#include "runtime/free_camera.h"
#include "runtime/playback.h"
#include "runtime/runtime.h"
#include "script/script.h"
#include "sequence/sequence.h"
#include "sequence/sequence_tempo.h"  // bar:beat beside the seconds
#include "texture/texture_settings.h"
#include "render/gl_state_cache.h"

// Draws text, the loading frames and the statistics over the picture, going through the GL state
// cache. The rate counters, the message and the event names live in one static OverlayState, built
// on the first call and shared by the functions here. overlayDraw stacks the message and the
// show-time lines downwards from the top, then has drawStatsOverlay put the counters at the
// bottom. Building the statistics lines also clears frameStats and advances the rate window, so
// they must be built just once per frame.
OverlayState& overlayState() {
    static OverlayState state;
    return state;
}

namespace {
// The Roman stroke font draws "0" and "O" as the same oval; the zero gets a slash, so that a value
// reads as it is written ("0.O2" is not "0.02").
void overlayStrokeCharacter(unsigned char c) {
    if (c == '0') {
        // The slash crosses the middle of the glyph, from 0.3 to 0.7 of its width. It has to be
        // drawn first, because glutStrokeCharacter moves the modelview matrix on to the next
        // character.
        const float w = float(glutStrokeWidth(GLUT_STROKE_ROMAN, '0'));
        glBegin(GL_LINES);
        glVertex2f(w * 0.3f, 8.0f);
        glVertex2f(w * 0.7f, 92.0f);
        glEnd();
    }
    glutStrokeCharacter(GLUT_STROKE_ROMAN, c);
}

// Stroke-font units below the baseline and above it that a line of text can reach.
constexpr float kTextBelow = 33.0f, kTextAbove = 120.0f;
}  // namespace

void drawText(const std::string& text, float x, float y, float scaleX, float scaleY, float r, float g, float b) {
    // A copy, not a reference: the calls below change the live cache, and the copy still tells at
    // the end which switches have to go on again.
    const GlStateCache before = glCache();

    glCacheDisable(GL_TEXTURE_2D);
    glCacheDisable(GL_LIGHTING);
    glCacheColour(r, g, b, 1);
    renderBegin2D(1);
    // Translating before scaling keeps x and y in units of the 2D space; only the glyph
    // coordinates are scaled.
    glTranslatef(x, y, 0);
    glScalef(scaleX, scaleY, 1);
    for (unsigned char c : text) overlayStrokeCharacter(c);
    renderEnd2D();

    glCacheColour(before.colour[0], before.colour[1], before.colour[2], 1);
    glCacheMatrixMode(before.matrixMode);
    if (glCacheWasEnabled(before, GL_LIGHTING)) glCacheEnable(GL_LIGHTING);
    if (glCacheWasEnabled(before, GL_TEXTURE_2D)) glCacheEnable(GL_TEXTURE_2D);
}

void drawTextOnBand(const std::string& text, float x, float y, float scaleX, float scaleY, float r, float g, float b) {
    if (text.empty()) return;
    // The width is summed in font units before drawing, since the band must lie under the text. At
    // a scaleX of 0.00018 a text 1000 units wide covers 0.18, with a pad of 0.0036 on each side.
    float width = 0;
    for (unsigned char c : text) width += float(glutStrokeWidth(GLUT_STROKE_ROMAN, c));
    const GlStateCache before = glCache();
    glCacheDisable(GL_TEXTURE_2D);
    glCacheDisable(GL_LIGHTING);
    renderBegin2D(1);
    const float pad = 20.0f * scaleX;
    glCacheColour(0, 0, 0, 0.7f);
    glBegin(GL_QUADS);
    glVertex2f(x - pad, y - kTextBelow * scaleY);
    glVertex2f(x + width * scaleX + pad, y - kTextBelow * scaleY);
    glVertex2f(x + width * scaleX + pad, y + kTextAbove * scaleY);
    glVertex2f(x - pad, y + kTextAbove * scaleY);
    glEnd();
    renderEnd2D();
    glCacheColourv(before.colour);
    if (glCacheWasEnabled(before, GL_LIGHTING)) glCacheEnable(GL_LIGHTING);
    if (glCacheWasEnabled(before, GL_TEXTURE_2D)) glCacheEnable(GL_TEXTURE_2D);
    drawText(text, x, y, scaleX, scaleY, r, g, b);
}

void drawLoadingStep() {
    OverlayState& ov = overlayState();
    glClearColor(0, 0, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glCacheDisable(GL_TEXTURE_2D);
    glCacheColour(1, 1, 1, 1);
    glLineWidth(2.0f);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glCacheEnable(GL_LINE_SMOOTH);
    glCacheEnable(GL_BLEND);
    glCacheBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawText("lloading", 0.15f, 0.7f, 0.0005f, 0.00035f, 0.8f, 0.8f, 1.0f);
    drawText("...relax", 0.4f, 0.64f, 0.00025f, 0.000175f, 0.8f, 0.8f, 1.0f);
    glCacheDisable(GL_BLEND);
    glCacheDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);

    int n = ov.loadingSteps;
    // Step n draws n + 1 quads centred on x = 0: at n = 2 they sit at -0.7, 0 and 0.7, and as each
    // is 0.6 wide, gaps of 0.1 remain. Loading the identity in every round keeps the offsets from
    // adding up.
    for (int i = 0; i <= n; i++) {
        glLoadIdentity();
        glTranslatef((float(i) - float(n) * 0.5f) * 0.7f, 0, -4.0f);
        glBegin(GL_QUADS);
        glCacheColour(1, 1, 1, 1);
        glVertex3f(-0.3f, 0.3f, 0);
        glCacheColour(0, 1, 1, 1);
        glVertex3f(-0.3f, -0.3f, 0);
        glCacheColour(1, 0, 1, 1);
        glVertex3f(0.3f, -0.3f, 0);
        glCacheColour(1, 1, 0, 1);
        glVertex3f(0.3f, 0.3f, 0);
        glEnd();
    }
    ov.loadingSteps += 1;
    glCacheEnable(GL_TEXTURE_2D);
    // Hidden, the frame still leaves the GL state a first frame leaves, so that a reloaded show
    // starts from the same state as a fresh one; the next show frame draws over it.
    if (!ov.loadingHidden) runtimeSwapBuffers(true);
}

namespace {
// A span of zero or less gives 0.00; 30 frames in 500 ms give 60.00.
std::string overlayRate(double frames, double ms) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", ms > 0 ? frames * 1000.0 / ms : 0.0);
    return text;
}
}  // namespace

std::vector<std::string> overlayStatsLines(int32_t ms, int32_t startMs) {
    OverlayState& ov = overlayState();
    FrameStats& stats = frameStats();
    const RuntimeState& rt = runtimeState();
    std::vector<std::string> lines;
    lines.push_back("time" + std::to_string(ms));
    lines.push_back("scenes" + std::to_string(sceneCount()));
    lines.push_back("maxtexsize" + std::to_string(textureSettings().maxTextureSize));
    lines.push_back("objpolys" + std::to_string(stats.objectPolys));
    lines.push_back("parsys" + std::to_string(stats.particleSystems));
    lines.push_back("objs" + std::to_string(stats.objectsDrawn));
    // Saved here because its line comes last, after the counters have been cleared for the next
    // frame.
    const int32_t dropped = stats.dropped;
    stats = FrameStats{};
    // No time has passed on the start frame: the average shows 0.00 rather than dividing by 0.
    if (ov.averageStartMs >= 0)
        lines.push_back("avfps" + overlayRate(rt.framesTotal - ov.averageStartFrames, double(ms) - ov.averageStartMs));
    else
        lines.push_back("avfps" + overlayRate(rt.framesTotal, double(ms) - startMs));
    // The rate is renewed only after more than a second: with a window begun at 2000, a frame at
    // 3000 just adds to the count and one at 3001 closes it. Dividing by the real span keeps the
    // rate exact, so 61 frames in 1001 ms read 60.94.
    ov.fpsWindowFrames += 1;
    if (ov.fpsWindowStart + 1000 < ms) {
        ov.fpsText = overlayRate(ov.fpsWindowFrames, double(ms) - ov.fpsWindowStart);
        ov.fpsWindowStart = ms;
        ov.fpsWindowFrames = 0;
    }
    lines.push_back("fps" + ov.fpsText);
    lines.push_back("dropped" + std::to_string(dropped));
    return lines;
}

// Where each line of overlayStatsLines goes: a column of eight, and the dropped work on the row
// of "objs", beside the other frame counters.
namespace {
struct OverlayPlace {
    float x, y;
};
// Matched to the lines by index, so a line added or moved in overlayStatsLines needs its place
// changed here. Entries 6 and 7 put avfps on the bottom row and fps just above it.
const OverlayPlace OVERLAY_PLACES[9] = {{0.01f, 0.29f}, {0.01f, 0.25f}, {0.01f, 0.21f},
                                        {0.01f, 0.17f}, {0.01f, 0.13f}, {0.01f, 0.09f},
                                        {0.01f, 0.01f}, {0.01f, 0.05f}, {0.2f, 0.09f}};
}  // namespace

void drawStatsOverlay(int32_t ms, int32_t startMs) {
    glCacheEnable(GL_LINE_SMOOTH);
    glCacheEnable(GL_BLEND);
    glCacheBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<std::string> lines = overlayStatsLines(ms, startMs);
    for (size_t i = 0; i < lines.size() && i < 9; i++)
        drawTextOnBand(lines[i], OVERLAY_PLACES[i].x, OVERLAY_PLACES[i].y, 0.00018f, 0.00018f, 1, 1, 1);
    glCacheDisable(GL_LINE_SMOOTH);
    glCacheDisable(GL_BLEND);
}

void overlayRestartRateWindow(int32_t ms) { overlayState().fpsWindowStart = ms; }

void overlayRestartRates(int32_t ms, int32_t framesTotal) {
    OverlayState& ov = overlayState();
    ov.fpsWindowStart = ms;
    ov.fpsWindowFrames = 0;
    // A time of 0 or more here switches overlayStatsLines to the average since the jump: with 900
    // frames in all, 600 of them before the jump, the other 300 over 5000 ms give 60.00.
    ov.averageStartMs = ms;
    ov.averageStartFrames = framesTotal;
}

namespace {
std::string overlaySeconds(int32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ms / 1000.0);
    return text;
}
}  // namespace

std::vector<std::string> overlayShowLines(int32_t ms, int32_t tick) {
    const OverlayState& ov = overlayState();
    const PlaybackState& pb = playbackState();
    std::vector<std::string> lines;
    std::string head = "show " + overlaySeconds(ms) + " s";
    const Sequence& root = rootSequence();
    std::string barBeat = seqTempoBarBeatText({root.tempoBpm, root.tempoOffset}, ms / 1000.0);
    if (!barBeat.empty()) head += "  bar " + barBeat;
    head += "  tick " + std::to_string(tick);
    if (pb.paused) head += pb.atEnd ? "  paused at the end" : "  paused";
    if (audioStreamRate() < 1) head += audioStreamRate() >= 0.5 ? "  half speed" : "  quarter speed";
    if (freeCameraState().flying) head += "  free camera";
    // An unset end of -1 fails this test, so a range with only its start set takes the second
    // form.
    if (pb.loopStartMs >= 0 && pb.loopEndMs > pb.loopStartMs)
        head += "  loop " + overlaySeconds(pb.loopStartMs) + "-" + overlaySeconds(pb.loopEndMs) + " s";
    else if (pb.loopStartMs >= 0)
        head += "  loop from " + overlaySeconds(pb.loopStartMs) + " s";
    lines.push_back(head);
    for (int32_t layer = 0; layer < 16; layer++) {
        int32_t i = sequenceActiveEvent(root, tick, layer);
        if (i < 0) continue;
        std::string line = "layer " + std::to_string(layer) + "  ";
        // Labels and places are tested separately and against their own sizes, so a short list or
        // an empty entry is harmless to the line. With neither, event index 11 on layer 3 reads as
        // layer 3, event 12.
        if (size_t(i) < ov.eventLabels.size() && !ov.eventLabels[size_t(i)].empty())
            line += ov.eventLabels[size_t(i)] + "  ";
        if (size_t(i) < ov.eventPlaces.size() && !ov.eventPlaces[size_t(i)].empty())
            line += ov.eventPlaces[size_t(i)];
        else
            line += "event " + std::to_string(i + 1);
        lines.push_back(line);
    }
    return lines;
}

void overlayDraw(int32_t ms, int32_t startMs) {
    const RuntimeState& rt = runtimeState();
    const OverlayState& ov = overlayState();
    if (!rt.statsVisible && ov.message.empty()) {
        overlayRestartRateWindow(ms);
        return;
    }
    glCacheEnable(GL_LINE_SMOOTH);
    glCacheEnable(GL_BLEND);
    glCacheBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // y runs down from the top: a message sits at 0.96 and the show-time lines follow at 0.915,
    // 0.88 and so on; without a message they start at 0.96 themselves.
    float y = 0.96f;
    if (!ov.message.empty()) {
        drawTextOnBand(ov.message.substr(0, 120), 0.01f, y, 0.00016f, 0.00016f, 1.0f, 0.35f, 0.3f);
        y -= 0.045f;
    }
    if (rt.statsVisible) {
        for (const std::string& line : overlayShowLines(ms, clockMsToTicks(ms))) {
            drawTextOnBand(line, 0.01f, y, 0.00014f, 0.00014f, 1.0f, 1.0f, 0.6f);
            y -= 0.035f;
        }
    }
    // drawStatsOverlay switches smoothing and blending on for itself and off at its end, so both
    // are off on return whichever branch follows.
    glCacheDisable(GL_LINE_SMOOTH);
    glCacheDisable(GL_BLEND);
    if (rt.statsVisible)
        drawStatsOverlay(ms, startMs);
    else
        overlayRestartRateWindow(ms);
}
