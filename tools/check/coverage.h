#pragma once
// What of the engine a show uses: every timeline command and the values of its styles, modes and
// switches, every key of the scene script with its modes, and every texture-program operation,
// each with the first place the show uses it, or none.
#include <string>
#include <vector>

struct CoverageItem {
    std::string group;  // "command", "value", "key", "key value", "operation"
    std::string name;   // "SCENE3D CAM", "SPRITE RENDER STYLE=4", "OBJS FLEX VERTEX", "twirl"
    std::string where;  // the first use (file:line, or the event), empty when unused
};

// Collects the show's uses. Called by the validator while the show it checked is still loaded
// and the working folder is the show's: the timeline in sequence (its text lines when given),
// the scene script and texture programs read through the pack layer.
struct Sequence;
struct SeqTextEventPlaces;
std::vector<CoverageItem> coverageCollect(const Sequence& sequence, const std::string& timelineName,
                                          const std::vector<SeqTextEventPlaces>* lines);

// The list as printed: one line per item ("used" or "missing", group, name, first use), then a
// summary line. With onlyMissing, the used items are left out.
std::string coverageFormat(const std::vector<CoverageItem>& items, bool onlyMissing);
size_t coverageMissing(const std::vector<CoverageItem>& items);
