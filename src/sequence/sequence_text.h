#pragma once
// The text form of a timeline file, written by authors and by the decompiler. One field or one
// command per line, "#" starts a comment, times in seconds:
//
//   timeline "SAMPLE"
//   end 95
//   event "intro"
//     layer 0
//     start 0
//     length 8
//     GL CLEARCOLOR R=0 G=0 B=0.2 A=1
//     GL FULLSCREENPOLY R=1 G=1 B=1 A=linear(0:0, 0.5:1, 1:0)
//
// docs/timeline.md describes it in full.
#include <string>
#include <string_view>
#include <vector>

#include "sequence/sequence_file.h"

struct SeqTextError {
    int line = 0, column = 0;  // 1-based
    std::string message;
};

// Defaults of the fields the player ignores, used when the text does not give them.
inline constexpr const char* kSeqDefaultHeader1 = "TOVEXA TIMELINE";
inline constexpr const char* kSeqDefaultHeader2 = "1";
// A parameter without min or max is not clamped in practice.
inline constexpr double kSeqDefaultMinimum = -1e30;
inline constexpr double kSeqDefaultMaximum = 1e30;

// Where each event, command and parameter of a text timeline was written, in file order, so that
// tools can name the line of whatever they say about it.
struct SeqTextPlace {
    int line = 0, column = 0;  // 1-based
};
// A value as written: from its first character to just after its last (on the same line for
// numbers), so that an editor can replace exactly those characters.
struct SeqTextSpan {
    SeqTextPlace from, to;
};
struct SeqTextKeySpans {
    SeqTextSpan position, value;
};
struct SeqTextCommandPlaces {
    SeqTextPlace command;
    std::vector<SeqTextPlace> params;
    std::vector<std::vector<SeqTextKeySpans>> keys;  // for each parameter, its keys as written
};
struct SeqTextEventPlaces {
    SeqTextPlace event;
    SeqTextSpan start, length;  // the values of the event's start and length
    std::vector<SeqTextCommandPlaces> commands;
};
using SeqTextLines = std::vector<SeqTextEventPlaces>;

// Parses the text form; on failure returns false with the place and what was expected. With
// lines, also says where each element was written.
bool seqTextParse(std::string_view text, SeqFile& file, SeqTextError& error, SeqTextLines* lines = nullptr);
// The text form of a stored timeline; seqTextParse of it gives the same file back.
std::string seqTextWrite(const SeqFile& file);
