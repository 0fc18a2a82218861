// The one table that sends each command to its handler: kinds, their actions and the
// parameters each reads. The subsystems that draw the kinds sit above the sequencer and register
// them into the table when the player or a tool starts.
#include "sequence/sequence_internal.h"

#include <vector>

namespace {

struct KindRow {
    std::string kind;
    std::vector<SequenceAction> actions;
};

// The table is built on the first call, so kinds can register in whatever order their files start
// up. Adding a kind can move the rows, so a KindRow pointer must not be kept across a
// registration.
std::vector<KindRow>& kindRows() {
    static std::vector<KindRow> rows;
    return rows;
}

SequenceFrameEnd& frameEnd() {
    static SequenceFrameEnd end = nullptr;
    return end;
}

KindRow* findKind(const std::string& kind) {
    for (KindRow& row : kindRows())
        if (row.kind == kind) return &row;
    return nullptr;
}

}  // namespace

// Registering a kind again replaces its whole action list instead of merging, which keeps one row
// per kind. Action pointers taken from the old list are then stale.
void sequenceRegisterKind(const std::string& kind, std::vector<SequenceAction> actions) {
    if (KindRow* row = findKind(kind)) {
        row->actions = std::move(actions);
        return;
    }
    kindRows().push_back({kind, std::move(actions)});
}

std::vector<std::string> sequenceKindNames() {
    std::vector<std::string> names;
    for (const KindRow& row : kindRows()) names.push_back(row.kind);
    return names;
}

const std::vector<SequenceAction>* sequenceKindActions(const std::string& kind) {
    const KindRow* row = findKind(kind);
    return row ? &row->actions : nullptr;
}

const SequenceAction* sequenceFindAction(const std::string& kind, const std::string& action) {
    const KindRow* row = findKind(kind);
    if (!row) return nullptr;
    for (const SequenceAction& a : row->actions)
        if (a.action == action) return &a;
    return nullptr;
}

const CommandParamRule* sequenceFindParam(const SequenceAction& action, const std::string& name) {
    for (const CommandParamRule& p : action.params)
        if (p.name == name) return &p;
    return nullptr;
}

// A kind registered with an empty action list counts as unknown here, although sequenceKindNames
// still lists it.
bool knownCommandKind(const std::string& kind) {
    const KindRow* row = findKind(kind);
    return row && !row->actions.empty();
}

// An action with both handlers gets only runInPass. An unknown kind or action is skipped without a
// message.
void dispatchCommand(const CommandRun& run, CommandPass& pass) {
    const SequenceAction* a = sequenceFindAction(run.command.kind, run.command.action);
    if (!a) return;
    if (a->runInPass) a->runInPass(run, pass);
    else if (a->run) a->run(run);
}

// The action is looked up under the kind passed in, not run.command.kind, so one kind's command
// can run another's action. No pass is at hand, so an action with only runInPass does nothing.
void sequenceRunAction(const std::string& kind, const CommandRun& run) {
    const SequenceAction* a = sequenceFindAction(kind, run.command.action);
    if (a && a->run) a->run(run);
}

// There is one slot: a later registration replaces the earlier one, and null turns the call off.
void sequenceRegisterFrameEnd(SequenceFrameEnd end) { frameEnd() = end; }

void sequenceFrameEnd() {
    if (frameEnd()) frameEnd()();
}

namespace {

// The parameter is found by its target, not its name; null until a GL STATE action with one is
// registered.
const CommandParamRule* stateNameRule() {
    const SequenceAction* a = sequenceFindAction("GL", "STATE");
    if (!a) return nullptr;
    for (const CommandParamRule& p : a->params)
        if (p.target == ParamTarget::StateName) return &p;
    return nullptr;
}

}  // namespace

std::vector<std::string> screenStateNames() {
    std::vector<std::string> names;
    if (const CommandParamRule* rule = stateNameRule())
        for (const ParamChoice& c : rule->choices) names.push_back(c.word);
    return names;
}

// On false the three outputs are left untouched, so check the result before reading them.
bool screenStateValueRange(const std::string& name, float& minimum, float& maximum, bool& rounded) {
    const CommandParamRule* rule = stateNameRule();
    if (!rule) return false;
    for (const ParamChoice& c : rule->choices)
        if (c.word == name) {
            minimum = c.minimum;
            maximum = c.maximum;
            rounded = c.rounded;
            return true;
        }
    return false;
}
