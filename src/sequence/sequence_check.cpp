// The timeline check: every command against the command table and the loaded names.
#include "sequence/sequence_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/nearest.h"
#include "geometry/scene3d.h"
#include "pack/report.h"
#include "script/material.h"
#include "pack/text_reader.h"  // textUpper, textSelects
#include "texture/texture.h"  // TEXTURE_MODE_WORDS

namespace {

// Parameters are evaluated at this many local times at most over an event.
constexpr int32_t kSamples = 600;

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// %g keeps messages short: 1.5 prints as 1.5 and 2 as 2, without trailing zeros.
std::string numberText(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(v));
    return buffer;
}

// Text parameters that name something the show defines.
bool namesTarget(const CommandParamRule& rule) {
    // ENV and state names are left out because they are fixed words, not records that the show
    // loads. This test decides which parameters are still checked when the scope is not
    // Everything.
    return rule.use == ParamUse::Text && rule.target != ParamTarget::None && rule.target != ParamTarget::EnvWord &&
           rule.target != ParamTarget::StateName;
}

// Holds one pass over a timeline. run moves eventIndex and commandIndex, checkCommand matches each
// command with its table row, and the findings go through report, which uses the two indices to
// say where they belong. The references are borrowed, so the arguments must outlive the object.
struct Checker {
    const Sequence& sequence;
    const std::string& fileName;
    const SequenceCheckNames& names;
    // Null when no text positions are known; messages then name the event and command in words.
    const SeqTextLines* lines;
    // When false, only text parameters that name loaded records are checked, and the other
    // findings are left out.
    bool everything;

    // A commandIndex of SIZE_MAX stands for the event itself, outside its commands.
    size_t eventIndex = 0, commandIndex = 0;

    const SeqTextPlace* place(int paramIndex) const {
        if (!lines || eventIndex >= lines->size()) return nullptr;
        const SeqTextEventPlaces& e = (*lines)[eventIndex];
        if (commandIndex == SIZE_MAX) return &e.event;
        if (commandIndex >= e.commands.size()) return &e.event;
        const SeqTextCommandPlaces& c = e.commands[commandIndex];
        if (paramIndex >= 0 && size_t(paramIndex) < c.params.size()) return &c.params[size_t(paramIndex)];
        return &c.command;
    }

    std::string where() const {
        // With text positions the line and column already lead to the spot, so no prefix is
        // needed.
        if (lines) return "";
        // Indices are shown from 1 and ticks as seconds at 60 per second: the first event, on
        // layer 2 with start 90, reads "event 1 (layer 2 at 1.5 s)".
        const SequenceEvent& e = sequence.events[eventIndex];
        std::string out = "event " + std::to_string(eventIndex + 1) + " (layer " + std::to_string(e.layer) + " at " +
                          numberText(float(e.start) / 60.0f) + " s)";
        if (commandIndex != SIZE_MAX) out += ", command " + std::to_string(commandIndex + 1);
        return out + ": ";
    }

    void report(bool error, int paramIndex, const std::string& text) const {
        const SeqTextPlace* p = place(paramIndex);
        int32_t line = p ? p->line : 0, column = p ? p->column : 0;
        if (error) reportError(fileName, line, column, where() + text);
        else reportWarning(fileName, line, column, where() + text);
    }

    // The values a parameter takes over the event, at most kSamples local times apart.
    template <class Visit>
    void sampleValues(const SequenceEvent& e, const SequenceParam& p, Visit&& visit) const {
        // A constant parameter does not change over the event, so one evaluation is enough.
        if (p.mode == ParamMode::Constant) {
            visit(evalParam(p, e.offset, e.length));
            return;
        }
        // The span is in local ticks: a length of 1200 at speed 2 covers 2400, sampled every 4. A
        // negative length counts as 0, and the step is at least 1, without which the loop would
        // not advance on short events.
        const int64_t span = std::llround(double(std::max(e.length, 0)) * double(std::fabs(e.speed)));
        const int64_t step = std::max<int64_t>(1, span / kSamples);
        // The offset is added in 64 bits and the sum capped at 1 << 30, so the cast to int32_t
        // cannot overflow at the top.
        for (int64_t t = 0; t <= span; t += step) visit(evalParam(p, int32_t(std::min<int64_t>(t + e.offset, 1 << 30)), e.length));
        // The end is visited separately because the steps can miss it: a span of 2501 with step 4
        // stops at 2500.
        visit(evalParam(p, int32_t(std::min<int64_t>(span + e.offset, 1 << 30)), e.length));
    }

    void checkRange(const SequenceEvent& e, const SequenceParam& p, int index, const std::string& owner, float lo,
                    float hi, bool rounded) const {
        // With no limit on either side nothing can be reported, so the sampling is skipped.
        if (std::isinf(lo) && std::isinf(hi)) return;
        float worst = 0;
        bool outside = false;
        sampleValues(e, p, [&](float v) {
            // The comparison uses the rounded value but the message shows the raw one. For the
            // range -1 to 2, 2.4 rounds to 2 and passes, while 2.6 rounds to 3 and is reported as
            // 2.6.
            float u = rounded ? float(nearest(v)) : v;
            // worst keeps the first value found outside, not the furthest, so a parameter gets one
            // message however many samples fail. The negated test also catches NaN, which compares
            // false with both limits.
            if (!outside && !(u >= lo && u <= hi)) outside = true, worst = v;
        });
        if (outside)
            report(true, index,
                   owner + " " + p.name + " reaches " + numberText(worst) + "; the player accepts " +
                       numberText(lo) + " to " + numberText(hi) + (rounded ? " (rounded)" : ""));
    }

    // The scenes a scene command's NAME selects: those whose name contains its text (an empty or
    // missing NAME selects none).
    std::vector<const CheckScene*> scenesOf(const SequenceCommand& c) const {
        // Each NAME parameter adds its matches, so a scene can appear twice. That changes nothing
        // for checkTarget, which only asks whether some scene in the list has a match.
        std::vector<const CheckScene*> out;
        for (const SequenceParam& p : c.params)
            if (p.name == "NAME")
                for (const CheckScene& s : names.scenes)
                    if (textSelects(s.name, p.text)) out.push_back(&s);
        return out;
    }

    void checkTarget(const SequenceCommand& c, const CommandParamRule& rule, const SequenceParam& p, int index,
                     const std::string& owner) const {
        const std::string& t = p.text;
        // Shared ending for names that match nothing; it quotes the text as the timeline gives it,
        // and the caller supplies the kind of record.
        auto missing = [&](const std::string& what) {
            report(true, index, owner + " " + p.name + " \"" + t + "\" matches no " + what);
        };
        switch (rule.target) {
        case ParamTarget::None: break;
        case ParamTarget::Sprite: {
            bool any = false;
            for (const std::string& s : names.sprites) any = any || textSelects(s, t);
            if (!any) missing(t.empty() ? "sprite (an empty name matches nothing)" : "sprite");
            break;
        }
        case ParamTarget::MoveList: {
            bool any = false;
            for (const CheckMoveList& m : names.moveLists) any = any || textSelects(m.name, t);
            if (!any) missing(t.empty() ? "move list (an empty name matches nothing)" : "move list");
            break;
        }
        case ParamTarget::MoveListMap: {
            std::string name;
            // The loop runs to the end, so the last NAME is the one compared. If it equals this
            // text, the list is paired with itself and there are no sizes to compare.
            for (const SequenceParam& q : c.params)
                if (q.name == "NAME") name = q.text;
            if (t == name) break;
            // The partner is the first list of exactly this name, whereas NAME can select several
            // lists by part of theirs.
            const CheckMoveList* partner = nullptr;
            for (const CheckMoveList& m : names.moveLists)
                if (!partner && m.name == t) partner = &m;
            if (!partner) {
                missing("move list of exactly that name (the move lists are not warped)");
                break;
            }
            // Each selected list is compared on its own, so one NAME can give several messages:
            // with a 256 x 256 partner, a 128 x 128 list is reported and a 256 x 256 one is not.
            for (const CheckMoveList& m : names.moveLists)
                if (textSelects(m.name, name) && (m.width != partner->width || m.height != partner->height))
                    report(true, index,
                           owner + " NAME2 \"" + t + "\" is " + std::to_string(partner->width) + " x " +
                               std::to_string(partner->height) + " pixels, move list " + m.name + " is " +
                               std::to_string(m.width) + " x " + std::to_string(m.height) + "; it is not warped");
            break;
        }
        case ParamTarget::Scene: {
            // matched holds every scene the text selects, drawn only those that belong to no
            // terrain. Only RENDER needs the second list; for other actions a terrain's scene is a
            // valid target.
            std::vector<const CheckScene*> matched, drawn;
            for (const CheckScene& s : names.scenes)
                if (textSelects(s.name, t)) {
                    matched.push_back(&s);
                    if (s.terrain.empty()) drawn.push_back(&s);
                }
            if (matched.empty()) {
                missing(t.empty() ? "scene (an empty name matches nothing)" : "scene");
            } else if (c.action == "RENDER" && drawn.empty()) {
                report(true, index,
                       owner + " NAME \"" + t + "\" matches only the scene of terrain " + matched[0]->terrain +
                           ", which is drawn by the scenes that name the terrain with LODTERRAIN, never by RENDER");
            }
            break;
        }
        case ParamTarget::Material: {
            bool any = false;
            for (const std::string& m : names.materials) any = any || m == t;
            if (!any) missing("material (materials are matched by their exact name)");
            break;
        }
        case ParamTarget::Camera:
        case ParamTarget::Light:
        case ParamTarget::Object: {
            std::vector<const CheckScene*> scenes = scenesOf(c);
            if (scenes.empty()) break;  // reported at NAME
            const bool camera = rule.target == ParamTarget::Camera;
            // Only OBJDISTORT changes an object's shape, so only there does a match also have to
            // be deformable.
            const bool distort = c.action == "OBJDISTORT" && rule.target == ParamTarget::Object;
            bool any = false, deformable = false;
            for (const CheckScene* s : scenes) {
                const auto& list = camera ? s->cameras : rule.target == ParamTarget::Light ? s->lights : s->objects;
                for (size_t i = 0; i < list.size(); i++) {
                    // Cameras need the exact name, while lights and objects are selected by part
                    // of theirs, so one text can hit several.
                    const bool hit = camera ? list[i] == t : textSelects(list[i], t);
                    any = any || hit;
                    // The flags run parallel to the object list, and the size test guards against
                    // a shorter flag list. One deformable match is enough, since the complaint
                    // below is only for commands that would deform nothing.
                    if (hit && distort && i < s->deformable.size()) deformable = deformable || s->deformable[i];
                }
            }
            const char* what = camera ? "camera of its scenes (cameras are matched by their exact name)"
                               : rule.target == ParamTarget::Light ? "light of its scenes"
                                                                    : "object of its scenes";
            if (!any)
                missing(std::string(what) + (t.empty() && !camera ? " (an empty name matches nothing)" : ""));
            else if (distort && !deformable)
                report(true, index,
                       owner + " ONAME \"" + t + "\" matches no object it can deform (dummies, terrains, morphing "
                               "and soft-body objects keep the shape they are given every frame)");
            break;
        }
        case ParamTarget::EnvWord:
            if (!textFindKeyword(TEXTURE_MODE_WORDS, t))
                report(true, index,
                       owner + " ENV \"" + t + "\" is none of " + textKeywordList(TEXTURE_MODE_WORDS) + "; MODULATE is used");
            break;
        case ParamTarget::StateName: {
            float lo, hi;
            bool rounded;
            // lo, hi and rounded have no values until this call succeeds, so they may be read only
            // after the failure branch has left.
            if (!screenStateValueRange(t, lo, hi, rounded)) {
                report(true, index,
                       owner + " NAME \"" + t + "\" is none of " + joined(screenStateNames()) +
                           "; the command does nothing");
                break;
            }
            // The accepted range depends on which state is named, so VALUE is checked from here,
            // and i is passed on so that the message points at VALUE instead of NAME.
            for (size_t i = 0; i < c.params.size(); i++)
                if (c.params[i].name == "VALUE")
                    checkRange(sequence.events[eventIndex], c.params[i], int(i), owner + " " + t, lo, hi, rounded);
            break;
        }
        }
    }

    void checkCommand(const SequenceEvent& e, const SequenceCommand& c) const {
        std::vector<std::string> kinds = sequenceKindNames();
        const std::vector<SequenceAction>* actions = sequenceKindActions(c.kind);
        // Without the kind's rows there is nothing to compare with, so the command is left here in
        // either scope; only the message depends on everything.
        if (!actions) {
            if (everything) report(true, -1, "unknown command kind \"" + c.kind + "\" (the kinds are " + joined(kinds) + ")");
            return;
        }
        const SequenceAction* a = sequenceFindAction(c.kind, c.action);
        if (!a) {
            if (!everything) return;
            std::vector<std::string> known;
            for (const SequenceAction& x : *actions) known.push_back(x.action);
            report(true, -1, c.kind + " has no action \"" + c.action + "\" (it has " + joined(known) + ")");
            return;
        }
        const std::string owner = c.kind + " " + c.action;
        std::vector<std::string> takes;
        for (const CommandParamRule& s : a->params) takes.push_back(s.name);
        for (size_t i = 0; i < c.params.size(); i++) {
            const SequenceParam& p = c.params[i];
            const CommandParamRule* rule = sequenceFindParam(*a, p.name);
            // In the narrow scope, unknown parameters and those that name no record are passed
            // over silently.
            if (!rule || (!everything && !namesTarget(*rule))) {
                if (!rule && everything)
                    report(true, int(i), owner + " takes no parameter " + p.name + " (it reads " + joined(takes) + ")");
                continue;
            }
            // Only later parameters are searched, so with R given three times the first two are
            // warned about and the last, which is the one used, is not.
            bool repeated = false;
            for (size_t j = i + 1; j < c.params.size(); j++) repeated = repeated || c.params[j].name == p.name;
            // SCENE3D RENDER draws the scenes of every NAME.
            if (everything && repeated && !(c.kind == "SCENE3D" && c.action == "RENDER" && p.name == "NAME"))
                report(false, int(i), owner + " gives " + p.name + " more than once; the last one is used");
            // Text has no mode, keys or numeric range. In the narrow scope only text parameters
            // come this far, so the checks after this block run only for Everything.
            if (rule->use == ParamUse::Text) {
                checkTarget(c, *rule, p, int(i), owner);
                continue;
            }
            // The mode is compared as a number because a file can hold values the known modes do
            // not cover.
            const int mode = int(p.mode);
            if (mode > 3)
                report(false, int(i), owner + " " + p.name + " has mode " + std::to_string(mode) +
                                          "; only 0 to 3 are known, so its constant is used");
            else if ((mode == 1 || mode == 2) && p.keys.count == 0)
                report(false, int(i), owner + " " + p.name + " is keyed but has no keys; its constant is used");
            if (p.minimum > p.maximum)
                report(false, int(i), owner + " " + p.name + " has min " + numberText(p.minimum) + " above max " +
                                          numberText(p.maximum));
            // This also runs after the warnings above, since the value the parameter ends up with
            // may still be out of range. Integer parameters are rounded before the comparison.
            checkRange(e, p, int(i), owner, rule->minimum, rule->maximum, rule->use == ParamUse::Integer);
        }
        // The loop above sees only parameters that are present; this one finds text parameters the
        // command lacks. Numbers are skipped because commandNumber has a fallback for them.
        for (const CommandParamRule& s : a->params) {
            if (s.use != ParamUse::Text) continue;
            bool given = false;
            for (const SequenceParam& p : c.params) given = given || p.name == s.name;
            // A second move list and an ENV word may be left out, so their absence is not
            // reported.
            if (given || s.target == ParamTarget::MoveListMap || s.target == ParamTarget::EnvWord) continue;
            if (!everything && !namesTarget(s)) continue;
            // A missing name reads as empty, which matches nothing.
            report(true, -1, owner + " has no " + s.name + ", so it " +
                                 (s.target == ParamTarget::StateName ? "does nothing" : "matches nothing"));
        }
    }

    void run() {
        // The members themselves serve as loop counters, so place and where see the current
        // position without having it passed along.
        for (eventIndex = 0; eventIndex < sequence.events.size(); eventIndex++) {
            const SequenceEvent& e = sequence.events[eventIndex];
            // Set before the event's own checks, so that their messages point at the event and not
            // at a command of the one before.
            commandIndex = SIZE_MAX;
            if (everything) {
                if (e.layer > 15)
                    report(false, -1, "layer " + std::to_string(e.layer) +
                                          " is drawn only by a GL GRAB whose range holds it (the frame draws 0 to 15)");
                // An event that starts exactly at the timeline's end is not reported.
                if (e.start > sequence.end)
                    report(false, -1, "the event starts after the timeline's end, so it never runs");
                if (e.length < 0) report(false, -1, "the event has a negative length, so it never runs");
            }
            for (commandIndex = 0; commandIndex < e.commands.size(); commandIndex++)
                checkCommand(e, e.commands[commandIndex]);
        }
    }
};

}  // namespace

// Copies the names into a separate record, so the check does not hold on to the loaded lists.
// Camera, light and object names are put in upper case; scene and material names are kept as
// stored.
SequenceCheckNames sequenceCheckNamesLoaded() {
    SequenceCheckNames names;
    for (const Material& m : materialList().items) names.materials.push_back(m.name);
    const std::deque<Scene3D>& scenes = sceneList();
    for (size_t i = 0; i < scenes.size(); i++) {
        const Scene3D& s = scenes[i];
        CheckScene c;
        c.name = s.name;
        // The stored count is held between 0 and the cameras really present: a count of 5 with 3
        // cameras gives 3, and a negative one gives none.
        const size_t cameras = std::min(size_t(std::max(s.cameraCount, 0)), s.cameras.size());
        for (size_t k = 0; k < cameras; k++) c.cameras.push_back(textUpper(s.cameras[k].name));
        for (const SceneLight& l : s.lights) c.lights.push_back(textUpper(l.name));
        // A scene does not know its terrain, so the terrains are searched for one that points at
        // this scene. Null means an ordinary scene, and its terrain name stays empty.
        const LodTerrain* terrain = nullptr;
        for (const LodTerrain& t : terrainList())
            if (t.sceneIndex == int32_t(i)) terrain = &t;
        if (terrain) c.terrain = terrain->name;
        for (size_t k = 0; k < s.objects.size(); k++) {
            const SceneObject& o = s.objects[k];
            c.objects.push_back(textUpper(o.name));
            const bool ground = terrain && terrain->objectIndex == int32_t(k);
            // Morphing needs both a period and more than one frame; a period with a single frame
            // still leaves a shape that can be deformed.
            const bool morphing = o.morphPeriod > 0 && o.frameCount > 1;
            // One flag is added for each object name, so both lists share their indices, as
            // checkTarget relies on.
            c.deformable.push_back(!o.dummy && o.vertexCount > 0 && !ground && !morphing && !o.flexible);
        }
        names.scenes.push_back(std::move(c));
    }
    return names;
}

void sequenceCheck(const Sequence& sequence, const std::string& fileName, const SequenceCheckNames& names,
                   const SeqTextLines* lines, SequenceCheckScope scope) {
    // The checker lives only for this statement, so it can hold the arguments by reference.
    Checker{sequence, fileName, names, lines, scope == SequenceCheckScope::Everything}.run();
}
