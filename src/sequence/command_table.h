#pragma once
// The table of commands the sequencer runs: for each kind its actions, each with its handler and
// the parameters it reads, what each parameter's value means and which values the player
// accepts. The sequencer dispatches through it and the validator checks timelines against it,
// so the two cannot disagree about what a command takes.
#include <limits>
#include <string>
#include <vector>

struct CommandRun;
struct Sequence;
struct SequenceCommand;

// The pass a command runs in, for the kinds that need more than a CommandRun (a GL VIEWPORT acts
// in the main pass only; a time grab runs other layers of the sequence and changes its command).
struct CommandPass {
    Sequence& sequence;
    SequenceCommand& command;
    bool finish;  // the frame's main pass, not a nested one run by GRAB
};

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
    StateName,    // a GL STATE name: one of the rule's choices, which gives the VALUE range
};

// A word a text parameter may name and the values its companion number takes to do something
// (GL STATE: each NAME with the VALUE it accepts; after rounding when rounded).
struct ParamChoice {
    std::string word;
    float minimum = -std::numeric_limits<float>::infinity();
    float maximum = std::numeric_limits<float>::infinity();
    bool rounded = false;
};

struct CommandParamRule {
    std::string name;
    ParamUse use = ParamUse::Number;
    ParamTarget target = ParamTarget::None;
    // The values that do something (Integer: after rounding); outside them the command does
    // nothing or is cut short.
    float minimum = -std::numeric_limits<float>::infinity();
    float maximum = std::numeric_limits<float>::infinity();
    std::vector<ParamChoice> choices = {};  // the words a StateName text may name
};

using SequenceKindRun = void (*)(const CommandRun& run);
using SequencePassRun = void (*)(const CommandRun& run, CommandPass& pass);

struct SequenceAction {
    std::string action;
    SequenceKindRun run = nullptr;        // a handler that needs only the command
    SequencePassRun runInPass = nullptr;  // one that needs the pass it runs in (GL VIEWPORT, GRAB)
    std::vector<CommandParamRule> params;
};

// Every kind is drawn by a subsystem above the sequencer, which registers it when the player or
// a tool starts: the renderer "GL" and "SCENE3D" (renderRegisterCommands), the 2D effects
// "SPRITE" and "MOVELIST" (fx2dRegisterCommands). Registering a kind again replaces its actions
// and keeps its place in the list. A command whose kind or action is not in the table does nothing.
void sequenceRegisterKind(const std::string& kind, std::vector<SequenceAction> actions);
std::vector<std::string> sequenceKindNames();
const std::vector<SequenceAction>* sequenceKindActions(const std::string& kind);
const SequenceAction* sequenceFindAction(const std::string& kind, const std::string& action);
const CommandParamRule* sequenceFindParam(const SequenceAction& action, const std::string& name);

// Runs the action of the table row a registered kind's command names (the 2D kinds call it
// from their entry points).
void sequenceRunAction(const std::string& kind, const CommandRun& run);

// What the frame's main pass ends with: the standard state the next frame starts from. The
// renderer registers it with its kinds; without one the pass ends as its commands left it.
using SequenceFrameEnd = void (*)();
void sequenceRegisterFrameEnd(SequenceFrameEnd end);

// The names GL STATE knows and the VALUE each accepts (after rounding; ALPHA takes any value),
// from the choices of the registered GL STATE's NAME rule; none while GL is not registered.
bool screenStateValueRange(const std::string& name, float& minimum, float& maximum, bool& rounded);
std::vector<std::string> screenStateNames();
