// The table of script sections and keys, and the pass that reports lines no loader takes.
#include "script/script_sections.h"

#include <vector>

#include "pack/pack.h"
#include "pack/report.h"
#include "script/scene_sections.h"  // the rows of the scene sections
#include "script/script_reader.h"
#include "script/terrain_section.h"

namespace {

// A section's keys as its rows give them: a key of several rows takes the fewest values of its
// rows that need values, and a bare row lets it take a line without any.
template <typename Row>
ScriptSectionRule rowsRule(const char* name, std::span<const Row> rows) {
    // Folds the rows into one rule per key, in the order the keys first appear. Rows of 11 values,
    // 1 value and a bare one give a minimum of 1 with alsoBare set.
    ScriptSectionRule rule{name, {}};
    for (const Row& r : rows) {
        ScriptKeyRule* k = nullptr;
        for (ScriptKeyRule& have : rule.keys)
            if (have.key == r.key) k = &have;
        if (!k) {
            // The -1 marks a key known only from a bare row so far; the first row that needs
            // values then replaces it, whatever its count.
            rule.keys.push_back({r.key, r.bare ? -1 : r.minValues, r.bare});
            continue;
        }
        if (r.bare) k->alsoBare = true;
        else if (k->minValues < 0 || r.minValues < k->minValues) k->minValues = r.minValues;
    }
    // No -1 may leave this function, because scriptKeyAccepts converts the minimum to size_t,
    // where -1 would become the largest count there is.
    for (ScriptKeyRule& k : rule.keys)
        if (k.minValues < 0) k.minValues = 0;  // only bare rows
    return rule;
}

// The 3D sections: scenes from 3DS files with their lighting, fog, shadows, morphing and
// particle systems; LOD terrains; the objects' and lights' materials and effects.
std::vector<ScriptSectionRule> builtInSections() {
    // Three sections take their rules from the rows their loaders use, so a new row shows up here
    // by itself. MATERIALS and LODTERRAIN are spelled out by hand and must be kept in step with
    // what their loaders read.
    return {
        {"MATERIALS", {{"PARAM", 9}}},
        rowsRule("3DS", sceneKeyRows()),
        {"LODTERRAIN", {{"PARAM", TERRAIN_MIN_VALUES}}},
        rowsRule("OBJS", objectKeyRows()),
        rowsRule("LIGHTS", lightKeyRows()),
    };
}

// Built on the first call, so a section registered before any check still finds the built-in ones
// in place. The order of the list is the order in which messages name the sections.
std::vector<ScriptSectionRule>& sections() {
    static std::vector<ScriptSectionRule> list = builtInSections();
    return list;
}

std::string sectionNames() {
    std::string out;
    for (const ScriptSectionRule& s : sections()) out += (out.empty() ? "" : ", ") + s.name;
    return out;
}

std::string keyNames(const ScriptSectionRule& rule) {
    std::string out;
    for (const ScriptKeyRule& k : rule.keys) out += (out.empty() ? "" : ", ") + k.key;
    return out;
}

// Values as the line holds them before the reader keeps the first 22.
size_t rawValueCount(const std::string& line) {
    // Counts as scriptSplitLine does, commas plus one and nothing after a bare equals sign, but
    // without its limit. If the splitting rule changes, this must change with it.
    size_t equals = line.find('=');
    if (equals == std::string::npos || equals + 1 == line.size()) return 0;
    size_t n = 1;
    for (size_t i = equals + 1; i < line.size(); i++) n += line[i] == ',';
    return n;
}

// Judges one statement by its section's rule: first whether the key exists, then the number of
// values, then whether some were dropped. It looks only at names and counts; what the values say
// is left to the loaders.
void checkStatement(const std::string& section, const std::string& line, int32_t lineNumber,
                    const std::string& fileName) {
    ScriptStatement statement = scriptSplitLine(line);
    const ScriptSectionRule* rule = scriptFindSection(section);
    if (!rule) return;  // the section was reported at its header
    const ScriptKeyRule* key = scriptFindKey(section, statement.key);
    if (!key) {
        reportError(fileName, lineNumber, 0,
                    "[" + section + "] has no key \"" + statement.key + "\" (it reads " + keyNames(*rule) + ")");
        return;
    }
    const size_t count = statement.values.size();
    // Here count is what the reader kept, at most 22, so a rule that asked for more could never be
    // met.
    if (!scriptKeyAccepts(section, statement.key, count)) {
        std::string need = key->alsoBare ? "no value or at least " + std::to_string(key->minValues) + " values"
                                         : "at least " + std::to_string(key->minValues) + " values";
        reportError(fileName, lineNumber, 0,
                    statement.key + " in [" + section + "] needs " + need + ", this line has " +
                        std::to_string(count) + "; the line is not read");
    }
    // The split statement cannot show the excess, so the raw line is counted: with 25 values,
    // statement.values holds 22 and the warning says 25.
    size_t raw = rawValueCount(line);
    if (raw > SCRIPT_MAX_VALUES)
        reportWarning(fileName, lineNumber, 0,
                      "the line has " + std::to_string(raw) + " values; those after the " +
                          std::to_string(SCRIPT_MAX_VALUES) + "nd are dropped");
}

}  // namespace

// A rule of a known name replaces the old one in its place, so registering twice leaves one entry.
// Pointers from scriptFindSection and scriptFindKey should not be kept across this call: replacing
// a rule can move its keys, and adding one can move the whole list.
void scriptRegisterSection(const ScriptSectionRule& rule) {
    for (ScriptSectionRule& s : sections())
        if (s.name == rule.name) {
            s = rule;
            return;
        }
    sections().push_back(rule);
}

const std::vector<ScriptSectionRule>& scriptSectionRules() { return sections(); }

// Names are compared exactly. The reader upper-cases a to z before it finds a header, so a rule
// registered with small letters would match no script section.
const ScriptSectionRule* scriptFindSection(const std::string& name) {
    for (const ScriptSectionRule& s : sections())
        if (s.name == name) return &s;
    return nullptr;
}

const ScriptKeyRule* scriptFindKey(const std::string& section, const std::string& key) {
    const ScriptSectionRule* rule = scriptFindSection(section);
    if (!rule) return nullptr;
    for (const ScriptKeyRule& k : rule->keys)
        if (k.key == key) return &k;
    return nullptr;
}

// An unknown section or key is refused like a wrong count, so callers that need to tell them apart
// look the key up first, as checkStatement does. With a minimum of 3 and alsoBare set, 0 and 3
// values pass while 1 and 2 do not.
bool scriptKeyAccepts(const std::string& section, const std::string& key, size_t valueCount) {
    const ScriptKeyRule* k = scriptFindKey(section, key);
    if (!k) return false;
    return valueCount >= size_t(k->minValues) || (k->alsoBare && valueCount == 0);
}

// Walks the text itself instead of using scriptReadText, whose dispatch hands over only the split
// statement; checkStatement needs the whole line to count dropped values.
void scriptCheckKeys(std::span<const uint8_t> bytes, const std::string& fileName) {
    ScriptText text{bytes};
    std::string section;
    bool inSection = false;
    while (!scriptAtEnd(text)) {
        ScriptLine line = scriptNextLine(text);
        if (line.isSection) {
            section = line.text;
            inSection = true;
            // Reported once, at the header. The section name is still kept, and checkStatement
            // then passes over the lines below it in silence.
            if (!scriptFindSection(section))
                reportWarning(fileName, text.lineNumber, 0,
                              "no loader reads the section [" + section + "] (the sections are " + sectionNames() +
                                  ")");
            continue;
        }
        // scriptNextLine gives an empty statement only when the text ends on blank or comment
        // lines, so there is nothing to judge.
        if (line.text.empty()) continue;
        if (!inSection) {
            reportWarning(fileName, text.lineNumber, 0, "a line before the first section header is not read");
            continue;
        }
        checkStatement(section, line.text, text.lineNumber, fileName);
    }
}

void scriptCheckFile(const std::string& fileName) {
    PackFile file;
    packFileOpen(file, fileName);
    std::span<const uint8_t> view = packFileBytes(file);
    // Copied before the file is closed, so the check does not depend on the view after
    // packFileClose.
    std::vector<uint8_t> bytes(view.begin(), view.end());
    packFileClose(file);
    // A missing file reads as empty, so both cases meet here. Without this test an empty script
    // would pass without a message, as scriptCheckKeys has no lines to judge.
    if (bytes.empty()) {
        reportError(fileName, 0, 0, "the scene script is missing or empty: the show has no materials, sprites or scenes");
        return;
    }
    scriptCheckKeys(bytes, fileName);
}
