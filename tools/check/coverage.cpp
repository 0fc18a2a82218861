// The coverage list: the engine's commands, keys, modes and operations, each marked with the
// first place the show uses it. Only what a viewer can see counts: timeline commands of events
// that run (on a drawn layer, at some tick where no earlier event holds the layer), with their
// values at the ticks they run; texture programs that a material or a terrain loads.
#include "coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "geometry/scene3d.h"
#include "geometry/nearest.h"
#include "pack/pack.h"
#include "proctex/op_table.h"
#include "proctex/proctex.h"
#include "script/scene_sections.h"
#include "script/script_reader.h"
#include "script/script_sections.h"
#include "sequence/command_table.h"
#include "sequence/sequence.h"
#include "sequence/sequence_text.h"
#include "texture/texture.h"  // TEXTURE_MODE_WORDS

namespace {

// Builds a checklist of what the engine offers, then ticks off what one show uses. The list
// functions fill a Collector from the engine's own tables and some hand-written names, in the
// order they are later printed. After that useTimeline replays the events tick by tick, ScriptUse
// reads the scene script line by line and gathers the texture programs it names, and useProgram
// decodes those. Items are matched by their text alone, so the listing and the marking side must
// spell a name identically. Listing must come first, because marking a name that is not listed
// does nothing.
constexpr const char* kScriptFile = "scripts\\script.ini";
// Integer parameters whose accepted values span at most this many get one item per value.
constexpr float kMaxListedValues = 16;

// Keeps the items in the order they were added, which is the order of the printed list. The index
// holds positions rather than pointers, so it stays valid while the vector grows.
struct Collector {
    std::vector<CoverageItem> items;
    std::map<std::string, size_t> index;  // group + name -> item

    void add(const std::string& group, const std::string& name) {
        // The newline keeps group and name apart. With a space, group "key" with name "value X"
        // and group "key value" with name "X" would share one id.
        const std::string id = group + "\n" + name;
        // A repeated name keeps its first position and is listed once.
        if (index.count(id)) return;
        index[id] = items.size();
        items.push_back({group, name, ""});
    }
    // Marks an item as used at where, if it is one of the list and not marked yet.
    void use(const std::string& group, const std::string& name, const std::string& where) {
        // A name that was not listed is dropped without a message, and a later use does not
        // replace an earlier one, so the order in which the show is walked decides which place is
        // reported.
        auto found = index.find(group + "\n" + name);
        if (found != index.end() && items[found->second].where.empty()) items[found->second].where = where;
    }
};

// Both listCommands and useValues build their numbered names here, which keeps the two spellings
// equal: "SPRITE RENDER", "STYLE" and 4 give "SPRITE RENDER STYLE=4".
std::string valueName(const std::string& prefix, const std::string& param, int32_t v) {
    return prefix + " " + param + "=" + std::to_string(v);
}

// ---- the timeline ----------------------------------------------------------------------------

const char* const kClearBits[] = {"colour", "depth", "stencil"};

// Walks the command table, so a command added there is listed without a change here. Each value
// name added must have its counterpart in useValues, or it would be reported missing for every
// show.
void listCommands(Collector& c) {
    for (const std::string& kind : sequenceKindNames()) {
        const std::vector<SequenceAction>* actions = sequenceKindActions(kind);
        if (!actions) continue;
        for (const SequenceAction& a : *actions) {
            const std::string command = kind + " " + a.action;
            c.add("command", command);
            for (const CommandParamRule& p : a.params) {
                if (p.use == ParamUse::Flag)
                    for (int v : {0, 1}) c.add("value", valueName(command, p.name, v));
                // The bounds must be finite before they are subtracted or cast to int. The limit
                // is on the span, so 0 to 16 gives 17 items, while 0 to 17 gives none.
                if (p.use == ParamUse::Integer && std::isfinite(p.minimum) && std::isfinite(p.maximum) &&
                    p.maximum - p.minimum <= kMaxListedValues)
                    for (int v = int(p.minimum); v <= int(p.maximum); v++) c.add("value", valueName(command, p.name, v));
                if (p.target == ParamTarget::EnvWord)
                    for (const TextKeyword& w : TEXTURE_MODE_WORDS) c.add("value", command + " " + p.name + "=" + w.word);
                // Move list names belong to the show, so only the relation can be listed: whether
                // the parameter names the same list as the command's NAME or a different one.
                if (p.target == ParamTarget::MoveListMap) {
                    c.add("value", command + " " + p.name + " the same move list");
                    c.add("value", command + " " + p.name + " another move list");
                }
            }
            // These two texts are written out again in useValues and must stay the same in both
            // places.
            if (command == "GL GRAB") {
                c.add("value", "GL GRAB TIMEPOS<0 (the frame so far)");
                c.add("value", "GL GRAB TIMEPOS>0 (layers at another time)");
            }
        }
    }
    // What VALUE may be depends on the state that NAME selects, so these items come from the range
    // of each state and not from the parameter rule.
    for (const std::string& name : screenStateNames()) {
        float minimum = 0, maximum = 0;
        bool rounded = false;
        screenStateValueRange(name, minimum, maximum, rounded);
        c.add("value", "GL STATE NAME=" + name);
        // CLEAR is a bit mask, so its three bits (1, 2 and 4) are listed one by one instead of
        // every combination.
        if (name == "CLEAR") {
            for (int bit = 0; bit < 3; bit++)
                c.add("value", "GL STATE CLEAR bit " + std::to_string(1 << bit) + " (" + kClearBits[bit] + ")");
        } else if (rounded && maximum - minimum <= kMaxListedValues) {
            for (int v = int(minimum); v <= int(maximum); v++) c.add("value", "GL STATE " + name + "=" + std::to_string(v));
        }
    }
}

// When a parameter is given twice, the last one counts. Returns null when the command does not
// have it; otherwise the pointer leads into command.params and lives as long as the command.
const SequenceParam* lastParam(const SequenceCommand& command, const std::string& name) {
    const SequenceParam* found = nullptr;
    for (const SequenceParam& p : command.params)
        if (p.name == name) found = &p;
    return found;
}

// One command at one moment of its event. It holds references, so it must not outlive the sequence
// it was made from.
struct CommandAtTick {
    const SequenceEvent& event;
    const SequenceCommand& command;
    int32_t localTime;
    // An absent parameter reads as 0, which looks the same as a written 0; callers that care ask
    // lastParam first.
    float number(const std::string& name) const {
        const SequenceParam* p = lastParam(command, name);
        return p ? evalParam(*p, localTime, event.length) : 0.0f;
    }
    std::string text(const std::string& name) const {
        const SequenceParam* p = lastParam(command, name);
        return p ? p->text : "";
    }
};

// Marks the values a command has at one tick. It follows the branches of listCommands, with the
// parameters evaluated instead of enumerated.
void useValues(Collector& c, const CommandAtTick& at, const std::string& where) {
    const SequenceCommand& cmd = at.command;
    const std::string command = cmd.kind + " " + cmd.action;
    const SequenceAction* action = sequenceFindAction(cmd.kind, cmd.action);
    if (!action) return;
    for (const CommandParamRule& p : action->params) {
        // Without this test an absent parameter would read as 0 and mark its "=0" item as used.
        if (!lastParam(cmd, p.name)) continue;
        // Any value other than zero counts as on, so 0.5 marks the "=1" item.
        if (p.use == ParamUse::Flag) c.use("value", valueName(command, p.name, at.number(p.name) != 0), where);
        if (p.use == ParamUse::Integer) {
            const float v = at.number(p.name);
            // The limit keeps the conversion to int32_t in range. Rounded values outside the
            // listed range find no item and are ignored.
            if (std::fabs(v) < 1e6f) c.use("value", valueName(command, p.name, int32_t(nearest(double(v)))), where);
        }
        if (p.target == ParamTarget::EnvWord) c.use("value", command + " " + p.name + "=" + at.text(p.name), where);
        if (p.target == ParamTarget::MoveListMap)
            c.use("value", command + " " + p.name + (at.text(p.name) == at.text("NAME") ? " the same" : " another") + " move list",
                  where);
    }
    // A TIMEPOS of exactly 0, or none at all, marks neither item.
    if (command == "GL GRAB") {
        const float t = at.number("TIMEPOS");
        if (t < 0) c.use("value", "GL GRAB TIMEPOS<0 (the frame so far)", where);
        if (t > 0) c.use("value", "GL GRAB TIMEPOS>0 (layers at another time)", where);
    }
    if (command == "GL STATE") {
        const std::string name = at.text("NAME");
        float minimum = 0, maximum = 0;
        bool rounded = false;
        // An unknown state name ends here, before its NAME item is looked up.
        if (!screenStateValueRange(name, minimum, maximum, rounded)) return;
        c.use("value", "GL STATE NAME=" + name, where);
        const float v = at.number("VALUE");
        // Only states with rounded values have items for single values, so for the others the name
        // is all there is to mark.
        if (!rounded || std::fabs(v) > 1e6f) return;
        const int32_t n = int32_t(nearest(double(v)));
        // Each set bit is marked for itself: a VALUE of 5 is 1 + 4 and marks colour and stencil.
        if (name == "CLEAR") {
            for (int bit = 0; bit < 3; bit++)
                if (n & (1 << bit))
                    c.use("value", "GL STATE CLEAR bit " + std::to_string(1 << bit) + " (" + kClearBits[bit] + ")", where);
        } else {
            c.use("value", "GL STATE " + name + "=" + std::to_string(n), where);
        }
    }
}

// Says where a command stands. With text lines it is "name:line"; without them the event is
// described by its number, layer and start time.
std::string eventPlace(const std::string& timelineName, const std::vector<SeqTextEventPlaces>* lines,
                       const SequenceEvent& e, size_t event, size_t command) {
    if (lines && event < lines->size()) {
        const SeqTextEventPlaces& e = (*lines)[event];
        // A command with no recorded line of its own falls back to the line of its event.
        const int line = command < e.commands.size() ? e.commands[command].command.line : e.event.line;
        return timelineName + ":" + std::to_string(line);
    }
    char at[64];
    // Events are counted from 1 for the reader, and 60 ticks make a second: a start of 90 is
    // printed as 1.5 s.
    std::snprintf(at, sizeof at, " event %zu (layer %d at %g s)", event + 1, int(e.layer), double(e.start) / 60.0);
    return timelineName + at;
}

// Tries each tick of each event, because an event may be hidden for part of its length and its
// parameters may change while it runs. Events are visited in sequence order, so the place reported
// is in the first such event, not necessarily the earliest in time.
void useTimeline(Collector& c, const Sequence& sequence, const std::string& timelineName,
                 const std::vector<SeqTextEventPlaces>* lines) {
    for (size_t i = 0; i < sequence.events.size(); i++) {
        const SequenceEvent& e = sequence.events[i];
        if (e.layer < SEQUENCE_FIRST_LAYER || e.layer > SEQUENCE_LAST_LAYER || e.length < 0) continue;
        // The sum is taken in 64 bits so that a late start with a great length cannot overflow.
        // The last tick is included: start 120 and length 60 give ticks 120 to 180.
        const int64_t last = std::min<int64_t>(int64_t(e.start) + e.length, sequence.end);
        for (int64_t tick = std::max<int64_t>(e.start, 0); tick <= last; tick++) {
            // At this tick another event, or none, holds the layer, so nothing of this event is
            // seen.
            if (sequenceActiveEvent(sequence, int32_t(tick), e.layer) != int32_t(i)) continue;
            const int32_t localTime = sequenceLocalTime(e, int32_t(tick));
            for (size_t k = 0; k < e.commands.size(); k++) {
                const SequenceCommand& cmd = e.commands[k];
                const std::string where = eventPlace(timelineName, lines, e, i, k);
                c.use("command", cmd.kind + " " + cmd.action, where);
                useValues(c, CommandAtTick{e, cmd, localTime}, where);
            }
        }
    }
}

// ---- the scene script ------------------------------------------------------------------------

void listScriptKeys(Collector& c) {
    // Keys come from the reader's rules, so they follow the script format by themselves.
    for (const ScriptSectionRule& s : scriptSectionRules())
        for (const ScriptKeyRule& k : s.keys) c.add("key", s.name + " " + k.key);
    // These names have no table behind them. ScriptUse::line builds the same texts as section, key
    // and a short description, so a change of wording has to be made in both places.
    for (const char* v :
         {"MATERIALS PARAM a picture", "MATERIALS PARAM a texture program", "MATERIALS PARAM a render target",
          "MATERIALS PARAM an alpha mask picture", "MATERIALS PARAM RGB", "MATERIALS PARAM RGBA",
          "MATERIALS PARAM NORMAL", "MATERIALS PARAM MIP", "MATERIALS PARAM NEAREST", "MATERIALS PARAM REPEAT",
          "MATERIALS PARAM CLAMP", "MATERIALS PARAM inverted", "3DS AMBIENT bare (unlit)", "3DS PARSYS on a light",
          "3DS PARSYS free", "LODTERRAIN PARAM heights from a program", "LODTERRAIN PARAM built-in hills",
          "LODTERRAIN PARAM scattered objects", "OBJS COPY with texture spread", "OBJS FLEX a soft body",
          "OBJS TEXTUREMAP bare (untextured)", "OBJS ENVMAP LINEAR", "OBJS TOON with blending",
          "SPRITES PARAM a grid", "MOVELISTS PARAM a stamp SOLID",
          "MOVELISTS PARAM a stamp CHROMA", "MOVELISTS PARAM a stamp TRANS", "MOVELISTS PARAM a stamp ADD"})
        c.add("key value", v);
    for (const TextKeyword& w : TEXTURE_MODE_WORDS) {
        c.add("key value", std::string("LODTERRAIN PARAM ") + w.word);
        c.add("key value", std::string("SPRITES PARAM ") + w.word);
    }
    for (const TextKeyword& w : SCENE_FLEX_MODES) c.add("key value", std::string("OBJS FLEX ") + w.word);
}

// The match is case-sensitive and may lie anywhere in the text, not just at its end.
bool hasText(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Marks keys and key values from the script, one line at a time. Lines must arrive in file order,
// since a PARSYS line is judged by the SCENENAME before it.
struct ScriptUse {
    Collector& c;
    std::vector<std::string>& programs;  // texture programs the script loads
    std::string scene;                   // the scene of the last SCENENAME

    void line(const ScriptEntry& entry) {
        const std::string& section = entry.section;
        const std::string& key = entry.statement.key;
        const std::vector<std::string>& v = entry.statement.values;
        const std::string where = std::string(kScriptFile) + ":" + std::to_string(entry.lineNumber);
        // Lines whose number of values the rules refuse mark nothing. Fixed indexes further down,
        // such as v[0] of SCENENAME, rely on this test having passed.
        if (!scriptKeyAccepts(section, key, v.size())) return;
        c.use("key", section + " " + key, where);
        // Puts section and key in front, so the branches below give only the last part of a listed
        // name.
        auto value = [&](const std::string& name) { c.use("key value", section + " " + key + " " + name, where); };
        const size_t n = v.size();
        if (section == "MATERIALS" && n >= 9) {
            const bool program = hasText(v[1], ".TEX");
            // The second value decides the source: "?" is a render target, a name with .TEX is a
            // program, and anything else counts as a picture.
            value(v[1] == "?" ? "a render target" : program ? "a texture program" : "a picture");
            if (program) programs.push_back(v[1]);
            if (hasText(v[2], ".PIC")) value("an alpha mask picture");
            // Three mode words in a row; a word that is not on the list is ignored by use().
            for (size_t k : {3, 4, 5}) value(v[k]);
            if (std::strtod(v[7].c_str(), nullptr) != 0) value("inverted");
        } else if (section == "3DS" && key == "SCENENAME") {
            scene = v[0];
        } else if (section == "3DS" && key == "AMBIENT" && n == 0) {
            value("bare (unlit)");
        } else if (section == "3DS" && key == "PARSYS") {
            // The script line alone does not tell whether the name is a light, so the loaded
            // scenes are searched. This is why the show must still be loaded; a scene that is not
            // found leaves the answer at "free".
            bool onLight = false;
            for (const Scene3D& s : sceneList())
                if (s.name == scene)
                    for (int32_t l = 0; l < s.lightCount && size_t(l) < s.lights.size(); l++)
                        onLight = onLight || sceneNameMatches(v[0], s.lights[size_t(l)].name);
            value(onLight ? "on a light" : "free");
        } else if (section == "LODTERRAIN" && n >= 14) {
            if (hasText(v[3], ".TEX")) {
                value("heights from a program");
                programs.push_back(v[3]);
            } else {
                value("built-in hills");
            }
            // The mode is optional. With 14 values, or with a word that is no texture mode, the
            // line counts as MODULATE.
            const std::string mode = n >= 15 ? v[14] : "";
            value(textFindKeyword(TEXTURE_MODE_WORDS, mode) ? mode : "MODULATE");
            // The objects' .3DS file may stand in the mode's place or right after it, so both
            // positions are tried.
            if ((n >= 15 && hasText(v[14], ".3DS")) || (n >= 16 && hasText(v[15], ".3DS"))) value("scattered objects");
        } else if (section == "OBJS" && key == "COPY" && n >= 7) {
            value("with texture spread");
        } else if (section == "OBJS" && key == "FLEX") {
            // The long form with 11 or more values is the soft body; shorter lines are named by
            // their first value.
            value(n >= 11 ? "a soft body" : v[0]);
        } else if (section == "OBJS" && key == "TEXTUREMAP" && n == 0) {
            value("bare (untextured)");
        } else if (section == "OBJS" && key == "ENVMAP" && n >= 8 && v[1] == "LINEAR") {
            value("LINEAR");
        } else if (section == "OBJS" && key == "TOON" && n >= 5) {
            value("with blending");
        } else if (section == "SPRITES") {
            value(textFindKeyword(TEXTURE_MODE_WORDS, v[2]) ? v[2] : "MODULATE");
            if (n >= 7) value("a grid");
        } else if (section == "MOVELISTS") {
            // The stamp is the first value after the size (and the colour) that names a picture.
            for (size_t k = 4; k < n; k++)
                if (hasText(v[k], ".PIC")) {
                    // The word after the picture is the stamp's mode. A picture that ends the line
                    // has none and counts as SOLID.
                    value("a stamp " + (k + 1 < n ? v[k + 1] : std::string("SOLID")));
                    break;
                }
        }
    }
};

// ---- texture programs ------------------------------------------------------------------------

void listOperations(Collector& c) {
    for (const GenOpInfo& op : genOps()) c.add("operation", op.name);
}

// Marks the operations in all layers of one program. A program named by several materials is read
// again each time, which changes nothing because the first use stays.
void useProgram(Collector& c, const std::string& fileName) {
    PackFile file;
    packFileOpen(file, fileName);
    std::span<const uint8_t> view = packFileBytes(file);
    // The span only borrows the file's bytes, so they are copied before the file is closed.
    std::vector<uint8_t> bytes(view.begin(), view.end());
    packFileClose(file);
    // A program that is missing or empty uses no operations.
    if (bytes.empty()) return;
    // One static set serves all calls, so this function must not run on two threads at once.
    static GenLayer layers[GEN_LAYERS];
    genLoadProgram(bytes, layers);
    for (int32_t l = 0; l < GEN_LAYERS; l++)
        for (int32_t k = 0; k < layers[l].count; k++)
            if (const GenOpInfo* op = genOpByCode(layers[l].codes[k]))
                c.use("operation", op->name, fileName + " layer " + std::to_string(l));
}

}  // namespace

// The three lists are made before anything is marked. The programs are read last, once the script
// has named them all.
std::vector<CoverageItem> coverageCollect(const Sequence& sequence, const std::string& timelineName,
                                          const std::vector<SeqTextEventPlaces>* lines) {
    Collector c;
    listCommands(c);
    listScriptKeys(c);
    listOperations(c);
    useTimeline(c, sequence, timelineName, lines);
    std::vector<std::string> programs;
    ScriptUse script{c, programs, ""};
    scriptReadFile(kScriptFile, [&](const ScriptEntry& entry) { script.line(entry); });
    for (const std::string& p : programs) useProgram(c, p);
    return c.items;
}

// An item counts as missing as long as its place is empty, so a use must never be recorded with an
// empty place.
size_t coverageMissing(const std::vector<CoverageItem>& items) {
    return size_t(std::count_if(items.begin(), items.end(), [](const CoverageItem& i) { return i.where.empty(); }));
}

std::string coverageFormat(const std::vector<CoverageItem>& items, bool onlyMissing) {
    std::string out;
    for (const CoverageItem& i : items) {
        if (onlyMissing && !i.where.empty()) continue;
        char line[512];
        // The widths pad short texts but do not cut long ones, so a long name pushes its place to
        // the right.
        std::snprintf(line, sizeof line, "%-8s %-10s %-48s %s\n", i.where.empty() ? "missing" : "used", i.group.c_str(),
                      i.name.c_str(), i.where.c_str());
        out += line;
    }
    // Counted over the whole list even when used items are left out: 200 items with 30 missing end
    // in "170 of 200 used, 30 missing".
    const size_t missing = coverageMissing(items);
    out += std::to_string(items.size() - missing) + " of " + std::to_string(items.size()) + " used, " +
           std::to_string(missing) + " missing\n";
    return out;
}
