#pragma once
// The table of commands the sequencer runs: for each kind its actions, each with its handler and
// the parameters it reads, what each parameter's value means and which values the player
// accepts. The sequencer dispatches through it and the validator checks timelines against it,
// so the two cannot disagree about what a command takes.
#include <limits>
#include <string>
#include <vector>

struct CommandRun;
struct CommandPass;  // the sequencer's own kinds see the pass they run in

enum class ParamUse {
    Number,   // the evaluated value
    Integer,  // the evaluated value rounded to the nearest integer
    Flag,     // on when the evaluated value is not 0
    Text,     // the parameter's text
};

// What a text parameter names; the validator looks it up among the loaded records.
enum class ParamTarget {
    None,
    Sprite,       // every sprite whose name contains the text
    MoveList,     // every move list whose name contains the text
    MoveListMap,  // the move list of exactly this name whose map is warped in (or the same name)
    Scene,        // every scene whose name contains the text
    Material,     // the material of exactly this name
    Camera,       // a camera of exactly this name in the command's scenes
    Light,        // the lights whose names contain the text in the command's scenes
    Object,       // the objects whose names contain the text in the command's scenes
    EnvWord,      // "MODULATE" or "REPLACE"
    StateName,    // a GL STATE name; its VALUE range comes from screenStateValueRange
};

struct CommandParamRule {
    std::string name;
    ParamUse use = ParamUse::Number;
    ParamTarget target = ParamTarget::None;
    // The values that do something (Integer: after rounding); outside them the command does
    // nothing or is cut short.
    float minimum = -std::numeric_limits<float>::infinity();
    float maximum = std::numeric_limits<float>::infinity();
};

using SequenceKindRun = void (*)(const CommandRun& run);
using SequencePassRun = void (*)(const CommandRun& run, CommandPass& pass);

struct SequenceAction {
    std::string action;
    SequenceKindRun run = nullptr;      // the registered kinds' handlers
    SequencePassRun runInPass = nullptr;  // the sequencer's own handlers (GL, SCENE3D)
    std::vector<CommandParamRule> params;
};

// The 2D effects sit above the sequencer and register their kinds ("SPRITE", "MOVELIST") when
// the player starts; registering a kind again replaces its actions. A command whose kind or
// action is not in the table does nothing.
void sequenceRegisterKind(const std::string& kind, std::vector<SequenceAction> actions);
std::vector<std::string> sequenceKindNames();
const std::vector<SequenceAction>* sequenceKindActions(const std::string& kind);
const SequenceAction* sequenceFindAction(const std::string& kind, const std::string& action);
const CommandParamRule* sequenceFindParam(const SequenceAction& action, const std::string& name);

// Runs the action of the table row a registered kind's command names (the 2D kinds call it
// from their entry points).
void sequenceRunAction(const std::string& kind, const CommandRun& run);

// The names GL STATE knows and the VALUE each accepts (after rounding; ALPHA takes any value).
bool screenStateValueRange(const std::string& name, float& minimum, float& maximum, bool& rounded);
std::vector<std::string> screenStateNames();
