// The FLEX value ranges measured to bring a body to rest on a box (bench/flex_stability_scan:
// spheres of 162 points dropped onto a box, ten seconds of show time, three random starts each,
// one value swept at a time around 2000 4 0.6 1 1 0 0 -0.5 0.06). The contact rule pushes a
// point that is already leaving a contact further out, so outside these ranges bodies keep
// hopping, jitter themselves to pieces or blow up.
#include <cmath>  // isfinite
#include <cstdio>

#include "geometry/flex.h"

namespace {

// Springs, damping and drag act through the inverse mass, so their ranges are per unit mass:
// stiffness 4000 with mass 2 behaves as stiffness 2000 with mass 1.
enum class Per { Value, UnitMass };

struct StableRange {
    int32_t value;   // FlexValue
    const char* name;
    Per per;
    float lo[3], hi[3];  // at 15, 30 and 60 frames per second
};

const StableRange kRanges[] = {
    {FLEX_STIFFNESS, "stiffness", Per::UnitMass, {1280, 1000, 1000}, {3000, 12000, 16000}},
    {FLEX_DAMPING, "damping", Per::UnitMass, {0, 0, 0}, {64, 128, 128}},
    {FLEX_BOUNCE, "bounce", Per::Value, {0.6f, 0.6f, 0.6f}, {2.0f, 2.0f, 1.5f}},
    {FLEX_MASS, "mass", Per::Value, {0.0001f, 0.0001f, 0.0001f}, {1e30f, 1e30f, 1e30f}},
    {FLEX_DRAG, "drag", Per::UnitMass, {1, 1, 1}, {16, 16, 16}},
    {FLEX_GRAVITY_Z, "gravity z", Per::Value, {-0.5f, -1, -0.75f}, {0, 0, 0}},
};

int32_t rateColumn(float fps) { return fps >= 60 ? 2 : fps >= 30 ? 1 : 0; }
int32_t rateOf(int32_t column) { return column == 2 ? 60 : column == 1 ? 30 : 15; }

}  // namespace

bool flexParametersStable(const float values[FLEX_VALUE_COUNT], float framesPerSecond, std::string& message,
                          float shortestEdge, int32_t controlPoints) {
    message.clear();
    const int32_t c = rateColumn(framesPerSecond);
    const float mass = values[FLEX_MASS];
    char text[256];
    for (const StableRange& r : kRanges) {
        float v = values[r.value];
        const char* unit = "";
        if (r.per == Per::UnitMass && mass > 0) {
            v /= mass;
            unit = " per unit mass";
        }
        if (r.value == FLEX_MASS && !(mass > 0)) {
            std::snprintf(text, sizeof text, "value 4 (mass) %g is not above 0: forces do nothing and the body never moves by itself",
                          double(mass));
            message = text;
            return false;
        }
        if (std::isfinite(v) && v >= r.lo[c] && v <= r.hi[c]) continue;
        std::snprintf(text, sizeof text,
                      "value %d (%s) %g%s is outside %g ... %g at %d frames per second: the body does not come to rest",
                      r.value + 1, r.name, double(v), unit, double(r.lo[c]), double(r.hi[c]), rateOf(c));
        message = text;
        return false;
    }
    // Points nearer each other than two radii touch themselves in every attempt.
    const float radius = values[FLEX_RADIUS];
    if (shortestEdge > 0 && !(radius <= FLEX_STABLE_RADIUS_PER_EDGE * shortestEdge)) {
        std::snprintf(text, sizeof text,
                      "value 9 (radius) %g is more than %g × the shortest control edge (%g): the body touches itself",
                      double(radius), double(FLEX_STABLE_RADIUS_PER_EDGE), double(shortestEdge));
        message = text;
        return false;
    }
    if (controlPoints > FLEX_STABLE_MAX_POINTS) {
        std::snprintf(text, sizeof text,
                      "%d control points: bodies of more than %d points collapse under their weight with these values "
                      "and do not come to rest",
                      controlPoints, FLEX_STABLE_MAX_POINTS);
        message = text;
        return false;
    }
    if (!(radius >= 0)) {
        std::snprintf(text, sizeof text, "value 9 (radius) %g is negative", double(radius));
        message = text;
        return false;
    }
    return true;
}

float flexShortestEdge(const SceneObject& object) {
    const FlexState& f = object.flex[0];
    float shortest = 0;
    for (float length : f.restLengths)
        if (length > 0 && (shortest == 0 || length < shortest)) shortest = length;
    return shortest;
}
