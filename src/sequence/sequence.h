#pragma once
// The loaded timeline and the sequencer that runs it every frame.
#include <cstdint>
#include <string>
#include <vector>

#include "fx2d/keylist.h"

struct SequenceParam {
    std::string name;
    int32_t mode = 0;  // 0 constant, 1 keys linear, 2 keys spline, 3 sine
    float constant = 0;
    float frequency = 0, amplitude = 0, offset = 0, phase = 0;  // phase in radians
    KeyList keys;
    float minimum = 0, maximum = 0;
    std::string text;
};

struct SequenceCommand {
    std::string kind;    // "SPRITE", "MOVELIST", "GL" or "SCENE3D"
    std::string action;
    std::vector<SequenceParam> params;
};

struct SequenceEvent {
    int32_t start = 0, length = 0, offset = 0, layer = 0;
    float speed = 1;
    std::vector<SequenceCommand> commands;
};

struct Sequence {
    int32_t start = 0, end = 0;
    std::string name;
    std::vector<int16_t> markers;
    std::vector<SequenceEvent> events;
};

Sequence& rootSequence();

// Reads a timeline file through the pack layer; a missing file gives an empty sequence.
void loadSequence(Sequence& sequence, const std::string& fileName);
void runSequence(Sequence& sequence, int32_t now, int32_t previous, bool finish, int32_t firstLayer,
                 int32_t lastLayer);
float evalParam(const SequenceParam& param, int32_t localTime, int32_t eventLength);

// One command as its handler sees it: the event, and the local times of this and the previous
// frame at which its parameters are evaluated.
struct CommandRun {
    const SequenceEvent& event;
    const SequenceCommand& command;
    int32_t now, previous;
    int32_t localTime, previousLocalTime;
};

// The evaluated value of the command's last parameter called name (a later one wins), or
// fallback when the command has none; commandText is the text of a name parameter.
float commandNumber(const CommandRun& run, const char* name, float fallback = 0);
std::string commandText(const CommandRun& run, const char* name);

// Handlers of the kinds drawn by other subsystems; the sequencer's dispatch calls them.
void runSpriteCommand(const CommandRun& run);
void runMoveListCommand(const CommandRun& run);
void runScene3DCommand(const CommandRun& run);
