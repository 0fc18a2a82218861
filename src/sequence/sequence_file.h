#pragma once
// The timeline file exactly as it is stored: every field, including those the player ignores,
// with lines in their original case and length and times as seconds. The player's loader and
// the timeline compiler both read through it, so they agree on every byte.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// How a parameter's value follows the event's local time; the codes are those of the file. Any
// other code gives the constant.
enum class ParamMode : uint8_t { Constant = 0, Linear = 1, Spline = 2, Sine = 3 };

// Counts are stored as single bytes: an event holds at most this many commands, a command this
// many parameters, a parameter this many keys.
constexpr size_t SEQ_MAX_COUNT = 255;

struct SeqFileKey {
    double position = 0;  // 0 ... 1 over the event
    double value = 0;
};

struct SeqFileParam {
    std::string name;
    uint8_t mode = 0;  // a ParamMode code, or any other byte the file holds
    double constant = 0;
    double frequency = 0, amplitude = 0, offset = 0;
    double phaseDegrees = 0;
    uint8_t keyCount = 0;  // as announced; a key beyond 0.999 ends the list early
    std::vector<SeqFileKey> keys;
    double minimum = 0, maximum = 0;
    std::string text;
};

struct SeqFileCommand {
    std::string kind, action;
    std::vector<SeqFileParam> params;
};

struct SeqFileEvent {
    std::string label;  // ignored by the player
    int32_t id = 0;     // ignored by the player
    double start = 0, offset = 0, length = 0;  // seconds
    uint8_t layer = 0;
    uint8_t reserved1 = 0, reserved2 = 0;  // ignored by the player
    double speed = 1;
    std::vector<SeqFileCommand> commands;
};

struct SeqFile {
    std::string header1, header2;  // ignored by the player
    double start = 0;
    std::string note;              // ignored by the player
    double value1 = 0;             // ignored by the player
    double end = 0;
    double value2 = 0;             // ignored by the player
    std::string name;
    int32_t markerCount = 0;       // as stored; not positive means no markers
    std::vector<double> markers;   // seconds
    int32_t eventCount = 0;        // as stored; not positive means no events
    std::vector<SeqFileEvent> events;
};

// How a read went. A damaged file still yields every element read in full; `exact` tells
// whether writing the result back would give the same bytes (complete, CR LF line ends, nothing
// after the last element).
struct SeqFileReadResult {
    bool truncated = false;
    bool exact = true;
    std::string problem;    // the first problem found, empty when none
    size_t problemAt = 0;   // its byte offset
};

SeqFileReadResult seqFileRead(std::span<const uint8_t> bytes, SeqFile& file);
// The caller keeps what the format can hold: at most 255 commands, parameters and keys, and no
// CR in any line.
std::vector<uint8_t> seqFileWrite(const SeqFile& file);

// The numbers a timeline may hold are those the player can compute with: a parameter's values
// are narrowed to single precision and times become ticks of 1/60 s in 32 bits, so a value must
// be finite and within single precision and a time within SEQ_MAX_SECONDS either way of 0.
constexpr double SEQ_MAX_SECONDS = 35791394.0;  // 2^31 ticks, less a fraction
enum class SeqNumberUse { Value, Time, Any };  // Any: a field the player ignores
// Empty when v is usable as use, else why not ("nan is not a finite number", "1e+300 is beyond
// ...").
std::string seqNumberProblem(double v, SeqNumberUse use);
// Puts right every number of a stored timeline the player cannot use, and says where each was
// and what stands in: an event whose start or length is unusable is not played, an unusable speed
// is 1 and an offset 0, a parameter's unusable value is 0 and an unusable clamp its default, a key
// with an unusable position or value is left out. The timeline's start is 0 and its end 0 (the
// show ends at once) when unusable.
std::vector<std::string> seqFileRefuseUnusable(SeqFile& file);
