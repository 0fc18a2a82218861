// Drawing the timeline picture with cairo, the same drawing for PNG and SVG.
#include "plot.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Draws the whole picture through one cairo context, whatever the output format. plotTimeline
// works out the time span, makes a surface chosen by the name's ending and calls draw, which
// paints from back to front: background, rows, ruler, events with their curves and labels, then
// the loudness strip. All the parts place time through the same Frame, so seconds, bars, events
// and music line up. Event times count sixtieths of a second and are divided by 60 before they
// reach it.
constexpr int kLayers = 16;
// Pixels. The left margin holds the layer names and the top one the ruler. The height follows from
// these alone: 44 + 16 * 34 + 6 + 60 + 12 = 666.
constexpr double kLeft = 64, kRight = 16, kTop = 44, kRow = 34, kMusic = 60, kBottom = 12;
// One colour for each curve of an event; drawCurves stops at four, so the two numbers must change
// together.
constexpr double kCurveColours[4][3] = {{0.95, 0.85, 0.3}, {0.4, 0.9, 1.0}, {1.0, 0.5, 0.8}, {0.6, 1.0, 0.5}};

struct Frame {
    double seconds = 1;  // the span drawn
    double width = 0;
    // With a width of 1800 and a span of 100 s, second 50 lands at 64 + 0.5 * 1720 = 924. The span
    // must not be 0.
    double x(double s) const { return kLeft + s / seconds * (width - kLeft - kRight); }
};

// A colour for each command kind, so layers read at a glance.
void kindColour(const std::string& kind, double& r, double& g, double& b) {
    if (kind == "GL") r = 0.25, g = 0.45, b = 0.8;
    else if (kind == "SPRITE") r = 0.75, g = 0.4, b = 0.2;
    else if (kind == "MOVELIST") r = 0.3, g = 0.65, b = 0.35;
    else if (kind == "SCENE3D") r = 0.6, g = 0.3, b = 0.7;
    else r = 0.45, g = 0.45, b = 0.45;
}

// Shows the first command and how many more follow, so three commands end in "+2". The index is
// used for both the events and the lines, so the two must be in the same order.
std::string label(const SequenceEvent& e, size_t index, const SeqTextLines& lines) {
    std::string text = e.commands.empty() ? std::string("(no command)")
                                          : e.commands[0].kind + " " + e.commands[0].action;
    if (e.commands.size() > 1) text += " +" + std::to_string(e.commands.size() - 1);
    if (index < lines.size()) text += "  :" + std::to_string(lines[index].event.line);
    else text += "  #" + std::to_string(index + 1);
    return text;
}

void text(cairo_t* cr, double x, double y, const std::string& s, double size) {
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

void drawRuler(cairo_t* cr, const Frame& f, const PlotOptions& o) {
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_set_line_width(cr, 1);
    for (int s = 0; s <= int(f.seconds); s++) {
        // The half pixel centres a line one pixel wide on a pixel column; on a whole coordinate it
        // would blur over two.
        double x = std::floor(f.x(s)) + 0.5;
        bool major = s % 5 == 0;
        cairo_move_to(cr, x, kTop - (major ? 12 : 5));
        cairo_line_to(cr, x, kTop);
        cairo_stroke(cr);
        if (major) text(cr, x + 2, kTop - 14, std::to_string(s) + " s", 10);
    }
    // A tempo of 0 turns the bars off, and the test also guards the division below.
    if (o.bpm > 0 && o.beatsPerBar > 0) {
        // At 120 bpm with 4 beats a bar lasts 60 / 120 * 4 = 2 s, so with an offset of 0.5 s bar 3
        // starts at 4.5 s.
        double bar = 60.0 / o.bpm * o.beatsPerBar;
        cairo_set_source_rgb(cr, 0.55, 0.7, 0.55);
        // Bars from bar 1 (at the offset) on, labelled bar:beat beside the seconds above them.
        for (int n = 1; n < 1000000; n++) {
            double s = o.barOffset + (n - 1) * bar;
            if (s > f.seconds) break;
            // With a negative offset the bars before time 0 are not drawn but still counted, so
            // the visible ones keep their true numbers.
            if (s < 0) continue;
            double x = std::floor(f.x(s)) + 0.5;
            cairo_move_to(cr, x, 2);
            cairo_line_to(cr, x, 10);
            cairo_stroke(cr);
            if ((n - 1) % 4 == 0) text(cr, x + 2, 10, std::to_string(n) + ":1", 9);
        }
    }
}

void drawRows(cairo_t* cr, const Frame& f) {
    for (int l = 0; l < kLayers; l++) {
        double y = kTop + l * kRow;
        cairo_set_source_rgb(cr, l % 2 ? 0.13 : 0.16, l % 2 ? 0.13 : 0.16, l % 2 ? 0.15 : 0.18);
        cairo_rectangle(cr, kLeft, y, f.width - kLeft - kRight, kRow);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
        text(cr, 8, y + kRow * 0.62, "layer " + std::to_string(l), 11);
    }
}

// Keyed and sine parameters as curves over the event's bar, each scaled to its own range.
void drawCurves(cairo_t* cr, const Frame& f, const SequenceEvent& e, double y0) {
    // Counts over all the commands of the event, not for each command.
    int drawn = 0;
    for (const SequenceCommand& c : e.commands)
        for (const SequenceParam& p : c.params) {
            if (drawn == 4) return;
            const int mode = int(p.mode);
            // Modes 1 and 2 need at least one key to be evaluated; mode 3 is drawn without keys,
            // and any other mode is left out.
            if (mode < 1 || mode > 3 || ((mode == 1 || mode == 2) && p.keys.count == 0)) continue;
            const int steps = 120;
            std::vector<float> v(steps + 1);
            for (int i = 0; i <= steps; i++) {
                // Speed and offset change the time at which the parameter is read. For length 240,
                // speed 2 and offset 10, step 60 of 120 reads at 120 * 2 + 10 = 250. A negative
                // result is read as 0.
                int32_t t = int32_t(std::lround(double(e.length) * i / steps * e.speed)) + e.offset;
                v[size_t(i)] = evalParam(p, std::max(t, 0), e.length);
            }
            auto [lo, hi] = std::minmax_element(v.begin(), v.end());
            // A flat curve has no range to scale by, so 1 stands in to avoid dividing by zero and
            // the line runs along the bottom of the bar.
            double span = *hi - *lo > 1e-6 ? double(*hi - *lo) : 1.0;
            const double* col = kCurveColours[drawn];
            cairo_set_source_rgb(cr, col[0], col[1], col[2]);
            cairo_set_line_width(cr, 1.2);
            for (int i = 0; i <= steps; i++) {
                // The position uses the event's plain time, without speed or offset, so the curve
                // always spans the bar from end to end.
                double s = (e.start + double(e.length) * i / steps) / 60.0;
                double y = y0 + kRow - 4 - (v[size_t(i)] - *lo) / span * (kRow - 8);
                if (i == 0) cairo_move_to(cr, f.x(s), y);
                else cairo_line_to(cr, f.x(s), y);
            }
            cairo_stroke(cr);
            drawn++;
        }
}

void drawEvents(cairo_t* cr, const Frame& f, const Sequence& seq, const SeqTextLines& lines) {
    for (size_t i = 0; i < seq.events.size(); i++) {
        const SequenceEvent& e = seq.events[i];
        // Layers without a row are skipped, just as plotTimeline leaves them out of the time span.
        if (e.layer >= kLayers || e.length < 0) continue;
        // At least two pixels wide, so an event of length 0 can still be seen.
        double x0 = f.x(e.start / 60.0), x1 = std::max(f.x((e.start + e.length) / 60.0), x0 + 2);
        double y0 = kTop + e.layer * kRow;
        double r, g, b;
        kindColour(e.commands.empty() ? "" : e.commands[0].kind, r, g, b);
        cairo_set_source_rgba(cr, r, g, b, 0.85);
        cairo_rectangle(cr, x0, y0 + 2, x1 - x0, kRow - 4);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, x0 + 0.5, y0 + 2.5, x1 - x0 - 1, kRow - 5);
        cairo_stroke(cr);
        drawCurves(cr, f, e, y0);
        // The clip cuts a long label off at the end of its bar. Clips in cairo only ever shrink,
        // so without the save and restore the next events would be confined to this bar too.
        cairo_save(cr);
        cairo_rectangle(cr, x0, y0, x1 - x0, kRow);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        text(cr, x0 + 3, y0 + 13, label(e, i, lines), 10);
        cairo_restore(cr);
    }
}

void drawLoudness(cairo_t* cr, const Frame& f, const PlotOptions& o) {
    double y0 = kTop + kLayers * kRow + 6;
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
    cairo_rectangle(cr, kLeft, y0, f.width - kLeft - kRight, kMusic);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
    text(cr, 8, y0 + kMusic * 0.55, "music", 11);
    if (o.loudness.empty()) return;
    cairo_set_source_rgb(cr, 0.9, 0.55, 0.2);
    // The outline starts and ends on the strip's lower edge, so that filling it colours the area
    // under the curve.
    cairo_move_to(cr, f.x(0), y0 + kMusic);
    for (size_t i = 0; i < o.loudness.size(); i++) {
        // Each level sits in the middle of its window: with 50 ms windows, index 2 is drawn at
        // 0.125 s.
        double s = (double(i) + 0.5) * o.loudnessWindowMs / 1000.0;
        if (s > f.seconds) break;
        // A level of -30 dB gives 0.5, which is 28 of the 56 pixels available.
        double level = std::clamp((double(o.loudness[i]) + 60.0) / 60.0, 0.0, 1.0);  // -60 dB .. 0 dB
        cairo_line_to(cr, f.x(s), y0 + kMusic - level * (kMusic - 4));
    }
    cairo_line_to(cr, f.x(std::min(f.seconds, o.loudness.size() * o.loudnessWindowMs / 1000.0)), y0 + kMusic);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void draw(cairo_t* cr, const Frame& f, double height, const Sequence& seq, const SeqTextLines& lines,
          const PlotOptions& o) {
    // Set once for the whole picture; the text helper changes only the size.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
    cairo_rectangle(cr, 0, 0, f.width, height);
    cairo_fill(cr);
    drawRows(cr, f);
    drawRuler(cr, f, o);
    drawEvents(cr, f, seq, lines);
    drawLoudness(cr, f, o);
}

// Only the end of the name is lowered, so the tail must be passed in lower case.
bool endsWith(const std::string& s, const char* tail) {
    std::string t(tail);
    if (s.size() < t.size()) return false;
    std::string end = s.substr(s.size() - t.size());
    for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
    return end == t;
}

}  // namespace

bool plotTimeline(const Sequence& sequence, const SeqTextLines& lines, const PlotOptions& options,
                  const std::string& out, std::string& error) {
    Frame f;
    f.width = std::clamp(options.width, 400, 20000);
    // At least one tick, so that the span Frame::x divides by is above zero.
    int32_t last = std::max(sequence.end, 1);
    // Events may run past the sequence's end and then widen the picture. The sum is made in 64
    // bits and capped, since start plus length could overflow 32.
    for (const SequenceEvent& e : sequence.events)
        if (e.layer < kLayers) last = std::max<int32_t>(last, int32_t(std::min<int64_t>(int64_t(e.start) + e.length, INT32_MAX)));
    // Four hours at most, which also bounds the number of second ticks in the ruler.
    f.seconds = std::min(last / 60.0, 4.0 * 3600);
    const double height = kTop + kLayers * kRow + 6 + kMusic + kBottom;
    const bool svg = endsWith(out, ".svg");
    // Checked before a surface is made, so a wrong ending creates no file.
    if (!svg && !endsWith(out, ".png")) {
        error = out + ": the picture's name must end in .png or .svg";
        return false;
    }
    cairo_surface_t* surface = svg ? cairo_svg_surface_create(out.c_str(), f.width, height)
                                   : cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(f.width), int(height));
    cairo_t* cr = cairo_create(surface);
    draw(cr, f, height, sequence, lines, options);
    cairo_destroy(cr);
    // The PNG is written from memory here. The SVG surface is tied to its file and completed by
    // the finish below, so its errors are read from the surface after that.
    cairo_status_t status = svg ? CAIRO_STATUS_SUCCESS : cairo_surface_write_to_png(surface, out.c_str());
    cairo_surface_finish(surface);
    // Asked only if nothing has failed yet, so a PNG write error is not overwritten.
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    // The surface must be gone before the static data is reset, because cairo requires that no
    // object of its own is still alive then.
    cairo_surface_destroy(surface);
    // The font caches cairo and fontconfig keep for the process are given back.
    cairo_debug_reset_static_data();
    FcFini();
    if (status != CAIRO_STATUS_SUCCESS) {
        error = out + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}
