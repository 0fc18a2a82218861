#pragma once
// Checks a loaded timeline against the command table and the loaded show: kinds, actions and
// parameter names the sequencer does not know, values outside what the player accepts over each
// event's time, and names of sprites, move lists, scenes, materials, cameras, lights and objects
// that match nothing. Problems go to the report sink.
#include <cstdint>
#include <string>
#include <vector>

#include "sequence/sequence.h"
#include "sequence/sequence_text.h"

struct CheckScene {
    std::string name;
    std::vector<std::string> cameras, lights, objects;  // upper case
    std::vector<uint8_t> deformable;  // per object: OBJDISTORT can change its shape
    std::string terrain;  // the terrain whose scene this is (RENDER does not draw it), or empty
};

struct CheckMoveList {
    std::string name;
    int32_t width = 0, height = 0;
};

// The names the show defines, as the loaders left them.
struct SequenceCheckNames {
    std::vector<std::string> sprites, materials;
    std::vector<CheckMoveList> moveLists;
    std::vector<CheckScene> scenes;
};

// The materials and scenes loaded (the sprites and move lists are the 2D effects' to add).
SequenceCheckNames sequenceCheckNamesLoaded();

// What a check looks at: everything, or only the names a command's text parameters give (the
// sprites, move lists, scenes, materials, cameras, lights and objects they match), as the
// player checks its timeline at load.
enum class SequenceCheckScope { Everything, Names };

// fileName names the timeline in messages; with lines (from the text form) each message has the
// line and column of its event, command or parameter, else it names the event by number, layer
// and start time.
void sequenceCheck(const Sequence& sequence, const std::string& fileName, const SequenceCheckNames& names,
                   const SeqTextLines* lines = nullptr, SequenceCheckScope scope = SequenceCheckScope::Everything);
