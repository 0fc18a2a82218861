#pragma once
// tovexa-synth: a score in plain text (voices, chords, one-bar patterns, an arrangement) rendered
// to 44.1 kHz stereo 16-bit PCM. Everything is deterministic: the same score gives the same
// bytes on every run, and a clip of S seconds is the first S seconds of the whole piece.
#include <cstdint>      // int16_t, uint8_t
#include <span>         // sample views
#include <string>       // names, messages
#include <string_view>  // score text
#include <vector>       // lists

constexpr int kSynthRate = 44100;        // samples per second and channel
constexpr int kSynthStepsPerBar = 16;    // a step is a sixteenth note in 4/4
constexpr float kSynthCeiling = 0.891f;  // the limiter's ceiling: -1 dBFS, room for the MP3 encoder

enum class SynthKind { Kick, Snare, Hat, Tone };
enum class SynthWave { Sine, Triangle, Saw, Square, Noise };

// The most oscillators one tone note may have; a voice built in code with more plays this many.
constexpr int SYNTH_MAX_UNISON = 7;

// One instrument of the score. Drums use pitch, decay, cutoff and the mix settings; tones use
// the oscillators, the envelope and the low-pass filter.
struct SynthVoice {
    std::string name;
    SynthKind kind = SynthKind::Tone;
    SynthWave wave = SynthWave::Saw;
    int unison = 1;          // oscillators per note (1 .. SYNTH_MAX_UNISON), spread in pitch by
                             // detune and in space by width
    int transpose = 0;       // semitones added to every note
    float detune = 0.1f;     // semitones between the outermost unison oscillators
    float width = 0.5f;      // stereo spread of the unison oscillators, 0..1
    float attack = 0.005f;   // seconds
    float decay = 0.2f;      // seconds (drums: the time constant of the body)
    float sustain = 0.7f;    // level 0..1
    float release = 0.1f;    // seconds
    float cutoff = 8000.0f;  // Hz: low-pass for tones, high-pass for snare noise and hats
    float resonance = 0.2f;  // 0..0.95
    float envmod = 0.0f;     // octaves the filter opens at the start of a note
    float vibrato = 0.0f;    // semitones the pitch swings up and down, reached 0.3 s into a note
    float vrate = 5.5f;      // Hz of that swing
    float fdecay = 0.2f;     // seconds the filter takes to close again
    float pitch = 50.0f;     // Hz, the drums' base tone
    float pan = 0.0f;        // -1 left .. 1 right
    float gain = 0.5f;
    float delay = 0.0f;      // send to the tempo-synced echo, 0..1
    float reverb = 0.0f;     // send to the room, 0..1
    float duck = 0.0f;       // how far the kick pushes this voice down, 0..1
};

struct SynthNote {
    int voice = 0;
    double start = 0.0;   // seconds
    double length = 0.0;  // seconds the key is held (drums ignore it)
    float pitch = 60.0f;  // MIDI note number before the voice's transpose (c4 = 60, a4 = 69)
    float velocity = 1.0f;
};

enum class SynthParam { Cutoff, Gain };

// A voice setting that moves from one value to another across a range of bars (both included);
// outside its bars the voice's own value holds. Cutoff moves evenly in pitch, gain linearly.
struct SynthRamp {
    int voice = 0;
    SynthParam param = SynthParam::Cutoff;
    int firstBar = 1;
    int lastBar = 1;
    float from = 0.0f;
    float to = 0.0f;
};

struct SynthSection {
    std::string name;
    int firstBar = 1;
    int lastBar = 1;
};

struct SynthScore {
    double tempo = 120.0;  // quarter notes per minute
    int bars = 0;
    double fade = 0.0;     // seconds of fade-out at the very end
    float master = 1.0f;   // gain before the limiter
    std::vector<SynthVoice> voices;
    std::vector<SynthNote> notes;  // sorted by start time
    std::vector<SynthRamp> ramps;
    std::vector<SynthSection> sections;

    double barSeconds() const { return 240.0 / tempo; }
    double stepSeconds() const { return barSeconds() / kSynthStepsPerBar; }
    double seconds() const { return bars * barSeconds(); }
};

// Errors read "FILE:LINE: what is wrong"; the score holds what could be read.
struct SynthParseResult {
    SynthScore score;
    std::vector<std::string> errors;
};

// Reads a score (the format is described in docs/music.md and in the sample piece itself).
SynthParseResult synthParseScore(std::string_view text, std::string_view fileName);

// The sample show's piece, built into the program.
std::string_view synthBuiltinScore();

// Number of stereo frames a render of `seconds` gives (the whole piece when seconds <= 0 or
// longer than the piece).
int64_t synthFrameCount(const SynthScore& score, double seconds);

// Renders the first `seconds` of the piece as interleaved stereo samples (left, right, ...).
std::vector<int16_t> synthRender(const SynthScore& score, double seconds);

// A canonical 44-byte-header PCM WAV file of interleaved stereo 16-bit samples.
std::vector<uint8_t> synthWavBytes(std::span<const int16_t> interleaved);

// Peak and RMS of a stretch of interleaved samples, in dB below full scale (-inf for silence).
struct SynthLevel {
    double peakDb = 0.0;
    double rmsDb = 0.0;
};
SynthLevel synthMeasure(std::span<const int16_t> interleaved);
