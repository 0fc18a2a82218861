#pragma once
// Musical time: a timeline whose text declares a tempo may give its times in bars and beats.
// The tempo is stored in the two header values the player ignores (beats per minute, and the
// second at which bar 1 beat 1 falls), so a stored timeline keeps it and tools can show bars
// beside seconds. Bars have four beats; bars and beats count from 1.
#include <cstdint>
#include <string>

struct SeqFile;

constexpr int SEQ_BEATS_PER_BAR = 4;
constexpr double SEQ_MAX_BPM = 1000;

struct SeqTempo {
    double bpm = 0;     // 0: no tempo
    double offset = 0;  // seconds at bar 1 beat 1
};

// A tempo that times can be given in: bpm above 0 up to SEQ_MAX_BPM, both numbers finite.
bool seqTempoValid(const SeqTempo& tempo);
// The tempo of a stored timeline, or no tempo (bpm 0) when its header values are not one.
SeqTempo seqFileTempo(const SeqFile& file);

// Seconds of a number of beats (a duration), and of a position in beats counted from bar 1
// beat 1. The text compiler and the decompiler both convert through these.
double seqTempoBeatsSeconds(const SeqTempo& tempo, double beats);
double seqTempoPositionSeconds(const SeqTempo& tempo, double beats);
// bar:beat (bar 1 beat 1 is the offset) in seconds.
double seqTempoBarBeatSeconds(const SeqTempo& tempo, int64_t bar, double beat);
// The position in beats from bar 1 beat 1 of a time in seconds.
double seqTempoBeatsAt(const SeqTempo& tempo, double seconds);
// A time in seconds shown as bar:beat with the beat to the given decimals ("12:3.50"), for
// rulers and overlays; empty without a valid tempo.
std::string seqTempoBarBeatText(const SeqTempo& tempo, double seconds, int decimals = 2);

// The sine frequency whose period is periodTicks in an event of lengthTicks: the sequencer's sine
// runs freq x pi x t / (floor(length / 2) + 1).
double seqSinePeriodFrequency(double periodTicks, int32_t lengthTicks);

// A duration word of the text form: "4beats", "1beat", "2bars", "1.5bar" (a bar is four
// beats). False when the word is not one; beats then holds 0.
bool seqTempoDurationWord(const std::string& word, double& beats);
