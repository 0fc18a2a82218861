#pragma once
// The sections of the scene script and the keys each one reads, with the fewest values a line
// must have for its loader to take it. Each loader registers its own sections; the loaders read
// their minimum counts here, and one pass over the script reports every line that no loader
// will take, so the player and the validator report the same lines.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ScriptKeyRule {
    std::string key;
    int32_t minValues = 0;
    bool alsoBare = false;  // the key also does something with no values at all (AMBIENT)
};

struct ScriptSectionRule {
    std::string name;
    std::vector<ScriptKeyRule> keys;
};

// Adds a section, or replaces the one of the same name. The MATERIALS section and the scene
// sections (3DS, LODTERRAIN, OBJS, LIGHTS) are there from the start.
void scriptRegisterSection(const ScriptSectionRule& rule);
const ScriptSectionRule* scriptFindSection(const std::string& name);
const std::vector<ScriptSectionRule>& scriptSectionRules();  // in the order registered
const ScriptKeyRule* scriptFindKey(const std::string& section, const std::string& key);
// Whether a loader takes a line of this section and key with this many values.
bool scriptKeyAccepts(const std::string& section, const std::string& key, size_t valueCount);

// Reports lines before the first section, sections no loader reads, keys a section does not
// have, lines with too few values, and values beyond the 22 a line can hold.
void scriptCheckKeys(std::span<const uint8_t> bytes, const std::string& fileName);
// The same over a file read through the pack layer.
void scriptCheckFile(const std::string& fileName);
