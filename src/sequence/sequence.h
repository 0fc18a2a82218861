#pragma once
// The loaded timeline and the sequencer that runs it every frame.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "geometry/keylist.h"
#include "sequence/sequence_file.h"  // ParamMode

struct CommandRun;

struct SequenceParam {
    std::string name;
    ParamMode mode = ParamMode::Constant;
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
    // The music's tempo when the timeline declares one (bpm 0 otherwise): for showing bars and
    // beats, never for running the show.
    double tempoBpm = 0, tempoOffset = 0;
};

Sequence& rootSequence();

// Everything the sequencer keeps between calls: the viewport state of the current main pass and
// the polygon-stipple pattern with the random state that STIPPLE -1 draws from.
struct SequenceState {
    bool viewportChanged = false;
    int32_t savedViewport[4] = {0, 0, 0, 0};
    uint8_t stipple[128] = {};  // the insect figure (from the start and after sequenceReset)
    uint32_t randomState = 1;
};
SequenceState& sequenceState();
// Empties the root sequence and restores the initial sequencer state (tests call it).
void sequenceReset();

// Reads a timeline from its bytes. A damaged file yields every element read in full; a missing
// or empty one gives an empty sequence (start and end 0), so the show ends at once. Numbers the
// player cannot compute with (not finite, beyond its range) are put right and reported as errors
// of fileName (seqFileRefuseUnusable).
void parseSequence(Sequence& sequence, std::span<const uint8_t> bytes, const std::string& fileName = "");
// Reads a timeline file through the pack layer.
void loadSequence(Sequence& sequence, const std::string& fileName);
// The layers the show draws.
constexpr int32_t SEQUENCE_FIRST_LAYER = 0, SEQUENCE_LAST_LAYER = 15;

// One run of the timeline at tick now, whose previous frame was at tick previous. The frame's main
// pass runs every drawn layer and ends with the standard state; a time grab runs a range of
// layers at another tick in the middle of a frame and leaves the state to it.
struct SequenceRequest {
    int32_t now = 0, previous = 0;
    bool mainPass = true;
    int32_t firstLayer = SEQUENCE_FIRST_LAYER, lastLayer = SEQUENCE_LAST_LAYER;
};
void runSequence(Sequence& sequence, const SequenceRequest& request);
// Index of the event that runs on layer at tick now (the first active one in file order), or -1.
int32_t sequenceActiveEvent(const Sequence& sequence, int32_t now, int32_t layer);
float evalParam(const SequenceParam& param, int32_t localTime, int32_t eventLength);
// The local time of event e at tick (speed and offset applied, never below 0).
int32_t sequenceLocalTime(const SequenceEvent& e, int32_t tick);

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

#include "sequence/command_table.h"
