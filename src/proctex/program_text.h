#pragma once
// The text form of texture programs: five layers of operations by name with named or positional
// parameters, and its exact translation to and from the 22,020-byte program file.
//
//   # a comment (so is // to the end of a line)
//   layer 0
//   noise dst=0 step=32 seed=7 range=256 colour=0
//   blend 0, 1, 4, 0.5, 0.5
//
// Slots past a layer's op count that hold data are written as "stored <op> ..." lines after the
// layer's operations, so that every program file survives the round trip byte for byte.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "proctex/proctex.h"

struct GenProgram {
    GenLayer layers[GEN_LAYERS];
};

struct GenTextMessage {
    int32_t line = 0, column = 0;  // from 1
    std::string text;
    bool warning = false;  // warnings do not stop the compilation
};

// Returns false when any message is an error; program then holds what was read.
bool genProgramParse(std::string_view text, GenProgram& program, std::vector<GenTextMessage>& messages);
std::string genProgramFormat(const GenProgram& program);
std::vector<uint8_t> genProgramEncode(const GenProgram& program);
// Counts outside 0..100 are limited (the caller can check genProgramRawCount first).
GenProgram genProgramDecode(std::span<const uint8_t> bytes);
int32_t genProgramRawCount(std::span<const uint8_t> bytes, int layer);

// The known name closest to word by edit distance, or empty when none is near.
std::string genNearestName(std::string_view word, const std::vector<std::string>& names);
