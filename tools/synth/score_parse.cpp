// The score reader: one directive a line, "#" at the start of a word begins a comment.
// Definitions (voices, chords, patterns) may come in any order; the arrangement lines ("play",
// "chords", "ramp", "section") are resolved once the whole file is read, so their errors name
// their own lines.
#include "synth.h"

#include <algorithm>     // std::find, std::stable_sort
#include <cmath>         // std::isfinite, std::floor
#include <map>           // names to definitions
#include <optional>      // values that may not parse

#include "pack/text_reader.h"  // words and numbers of the score

namespace {

// Turns score text into a list of timed notes, voices, ramps and sections, collecting error
// messages instead of stopping at the first one. The entry point at the bottom joins continued
// lines, then runs two passes that share one Parser. The first pass stores settings, voices,
// chords and patterns, and queues the arrangement lines. The second resolves that queue: chord
// lines fill a table of one chord per bar, and then play lines expand looped patterns into notes
// that look chords up in that table. Bar ranges are checked against the final length of the piece,
// so nothing that needs them can run in the first pass. Notes are sorted by start time last.
constexpr int kMaxBars = 1000;        // about half an hour at 120 BPM
constexpr int kMaxVoices = 32;
// With 16 steps to a bar this is 1024 steps. The "64 bars" in parsePattern's message is written
// out by hand and has to follow this value.
constexpr int kMaxPatternSteps = 64 * kSynthStepsPerBar;
// The limit is also written as "8" in parseChord's message.
constexpr int kMaxChordTones = 8;

enum class StepKind { Rest, Hold, Hit, Note, ChordTone, Chord };

// One sixteenth of a pattern as written. A chord tone stays a number here and becomes a pitch only
// in resolvePlay, so one pattern can play over different chords.
struct Step {
    StepKind kind = StepKind::Rest;
    int value = 0;       // MIDI note, or chord tone 1..9
    float velocity = 1.0f;
};


// An arrangement line kept until the whole file is read.
struct Pending {
    // Views into the score text, not copies, so that text has to outlive the parse.
    std::vector<std::string_view> words;
    int line = 0;
};

// State shared by both passes. The maps compare with std::less<>, so they can be searched with a
// string_view without building a string first.
struct Parser {
    std::string_view file;
    SynthParseResult result;
    // Position of the voice in result.score.voices, which is also the number that notes and ramps
    // carry.
    std::map<std::string, int, std::less<>> voiceIndex;
    std::map<std::string, std::vector<int>, std::less<>> chordTones;
    std::map<std::string, std::vector<Step>, std::less<>> patterns;  // a name met again appends
    std::vector<Pending> pending;
    std::vector<int> barChord;  // index into chordNames per bar (0-based), -1 where none is set
    std::vector<std::string> chordNames;

    // Only records the message. A caller that must give up returns right after it, which is why
    // void functions here write "return p.error(...)".
    void error(int line, const std::string& what) {
        result.errors.push_back(std::string(file) + ":" + std::to_string(line) + ": " + what);
    }
};

// A word in quotes for a message.
std::string quote(std::string_view word) {
    std::string out(1, '"');
    out.append(word);
    out.push_back('"');
    return out;
}

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    for (const TextWord& w : textWords(line)) words.push_back(w.text);
    return words;
}

std::optional<double> parseNumber(std::string_view word) {
    double value = 0.0;
    if (!textDecimal(word, value)) return std::nullopt;
    return value;
}

std::optional<int> parseInt(std::string_view word) {
    int32_t value = 0;
    if (!textInteger(word, value)) return std::nullopt;
    return value;
}

// A comment starts with a "#" at the start of a word, so sharps ("c#5") stay notes.
std::string_view withoutComment(std::string_view line) {
    for (size_t i = 0; i < line.size(); i++)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
    return line;
}

// "c4" = 60, "a4" = 69, "c#5", "eb3", "bb2"; octaves 0 to 8.
std::optional<int> parseNoteName(std::string_view word) {
    // Semitones above c of the same octave. The table starts at a, but octaves change at c, so a
    // and b hold the highest values.
    static const int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (word.size() < 2 || word[0] < 'a' || word[0] > 'g') return std::nullopt;
    int semitone = kLetterSemitone[word[0] - 'a'];
    size_t i = 1;
    // A "b" in second place is a flat, as in "eb3"; in "b4" the first letter is the note and the
    // digit follows at once.
    if (word[i] == '#' || (word[i] == 'b' && word.size() > 2)) {
        semitone += word[i] == '#' ? 1 : -1;
        i++;
    }
    // The length is checked before word[i] is read, so "c#", which ends after its sharp, is
    // refused without reading past its end.
    if (word.size() != i + 1 || word[i] < '0' || word[i] > '8') return std::nullopt;
    // Octave 0 starts at 12, hence the + 1: "eb3" is (3 + 1) * 12 + 4 - 1 = 51. An accidental may
    // cross the octave: "cb4" gives 59 and "b#3" gives 60.
    return (word[i] - '0' + 1) * 12 + semitone;
}

// "9" or "9-16", 1-based and inclusive.
std::optional<std::pair<int, int>> parseBarRange(std::string_view word) {
    size_t dash = word.find('-');
    // Without a dash, find gives npos and substr takes the whole word, so "9" becomes the range 9
    // to 9.
    auto first = parseInt(word.substr(0, dash));
    auto last = dash == std::string_view::npos ? first : parseInt(word.substr(dash + 1));
    if (!first || !last || *first < 1 || *last < *first) return std::nullopt;
    return std::pair{*first, *last};
}

// A word is either a note name or a run of one-character steps: "." rest, "-" hold, "x" hit,
// "X" accented hit, "1".."9" a tone of the bar's chord, "*" the whole chord.
bool appendSteps(std::string_view word, std::vector<Step>& steps) {
    // The two forms cannot be confused: a note name starts with a to g, and none of those letters
    // is a step character.
    if (auto note = parseNoteName(word)) {
        steps.push_back({StepKind::Note, *note, 1.0f});
        return true;
    }
    // The whole word is checked before any step is added, so a bad word leaves the pattern as it
    // was. It also keeps "0" out, so the last branch below sees only 1 to 9.
    if (word.find_first_not_of(".-xX*123456789") != std::string_view::npos) return false;
    for (char c : word) {
        Step step;
        if (c == '.') step.kind = StepKind::Rest;
        else if (c == '-') step.kind = StepKind::Hold;
        else if (c == 'x') step = {StepKind::Hit, 0, 0.7f};
        else if (c == 'X') step = {StepKind::Hit, 0, 1.0f};
        else if (c == '*') step.kind = StepKind::Chord;
        else step = {StepKind::ChordTone, c - '0', 1.0f};
        steps.push_back(step);
    }
    return true;
}

// Ties a setting's name to the SynthVoice member it fills and the limits it is checked against, so
// a new float setting needs just one more row in the table.
struct FloatKey {
    const char* name;
    float SynthVoice::*field;
    float low;
    float high;
};

// The limits of cutoff and gain appear again in resolveRamp; change both places together.
const FloatKey kFloatKeys[] = {
    {"detune", &SynthVoice::detune, 0.0f, 12.0f},      {"width", &SynthVoice::width, 0.0f, 1.0f},
    {"attack", &SynthVoice::attack, 0.0f, 20.0f},      {"decay", &SynthVoice::decay, 0.001f, 20.0f},
    {"sustain", &SynthVoice::sustain, 0.0f, 1.0f},     {"release", &SynthVoice::release, 0.001f, 20.0f},
    {"cutoff", &SynthVoice::cutoff, 20.0f, 20000.0f},  {"resonance", &SynthVoice::resonance, 0.0f, 0.95f},
    {"envmod", &SynthVoice::envmod, -8.0f, 8.0f},      {"fdecay", &SynthVoice::fdecay, 0.001f, 20.0f},
    {"pitch", &SynthVoice::pitch, 10.0f, 5000.0f},     {"pan", &SynthVoice::pan, -1.0f, 1.0f},
    {"gain", &SynthVoice::gain, 0.0f, 4.0f},           {"delay", &SynthVoice::delay, 0.0f, 1.0f},
    {"reverb", &SynthVoice::reverb, 0.0f, 1.0f},       {"duck", &SynthVoice::duck, 0.0f, 1.0f},
    {"vibrato", &SynthVoice::vibrato, 0.0f, 12.0f},    {"vrate", &SynthVoice::vrate, 0.0f, 40.0f},
};

// Linear search of a small table whose length N is deduced from the array. An unknown word gives
// nullopt, and so does the empty text left by a setting without "=".
template <typename T, size_t N>
std::optional<T> lookupName(std::string_view word, const std::pair<const char*, T> (&table)[N]) {
    for (const auto& [name, value] : table)
        if (word == name) return value;
    return std::nullopt;
}

const std::pair<const char*, SynthKind> kKinds[] = {
    {"kick", SynthKind::Kick}, {"snare", SynthKind::Snare}, {"hat", SynthKind::Hat}, {"tone", SynthKind::Tone}};
const std::pair<const char*, SynthWave> kWaves[] = {{"sine", SynthWave::Sine},
                                                    {"triangle", SynthWave::Triangle},
                                                    {"saw", SynthWave::Saw},
                                                    {"square", SynthWave::Square},
                                                    {"noise", SynthWave::Noise}};

// "voice NAME key=value ..."
void parseVoice(Parser& p, const std::vector<std::string_view>& words, int line) {
    // A bad setting is reported and skipped while the rest are still read, and the voice is stored
    // anyway with its default for that setting. Later lines that name the voice then don't fail as
    // well. Only a missing name, a repeated name or a full list drops the voice.
    if (words.size() < 2) return p.error(line, "voice needs a name");
    if (p.voiceIndex.count(words[1])) return p.error(line, "voice " + quote(words[1]) + " is defined twice");
    if (p.result.score.voices.size() >= kMaxVoices) return p.error(line, "too many voices");
    SynthVoice voice;
    voice.name = std::string(words[1]);
    for (size_t i = 2; i < words.size(); i++) {
        size_t eq = words[i].find('=');
        // Without "=", eq is npos and the key is the whole word, so "saw" ends up reported as an
        // unknown setting.
        std::string_view key = words[i].substr(0, eq);
        std::string_view text = eq == std::string_view::npos ? std::string_view() : words[i].substr(eq + 1);
        std::string quoted = quote(words[i]);
        if (key == "kind") {
            if (auto kind = lookupName(text, kKinds)) voice.kind = *kind;
            else p.error(line, "unknown kind in " + quoted);
            continue;
        }
        if (key == "wave") {
            if (auto wave = lookupName(text, kWaves)) voice.wave = *wave;
            else p.error(line, "unknown wave in " + quoted);
            continue;
        }
        if (key == "unison" || key == "transpose") {
            auto value = parseInt(text);
            bool unison = key == "unison";
            // The missing value is tested first, because the comparisons after it read through the
            // optional.
            if (!value || (unison ? (*value < 1 || *value > SYNTH_MAX_UNISON) : (*value < -48 || *value > 48))) {
                p.error(line, unison ? "unison takes 1 to " + std::to_string(SYNTH_MAX_UNISON) + " in " + quoted : "transpose takes -48 to 48 in " + quoted);
                continue;
            }
            (unison ? voice.unison : voice.transpose) = *value;
            continue;
        }
        const FloatKey* found = nullptr;
        for (const FloatKey& k : kFloatKeys)
            if (key == k.name) found = &k;
        if (!found) {
            p.error(line, "unknown setting " + quoted);
            continue;
        }
        auto value = parseNumber(text);
        if (!value || *value < found->low || *value > found->high) {
            p.error(line, std::string(found->name) + " takes " + std::to_string(found->low) + " to " +
                              std::to_string(found->high) + " in " + quoted);
            continue;
        }
        // Writes through the member pointer from the table, so one line serves all the float
        // settings.
        voice.*(found->field) = float(*value);
    }
    // The index is taken before the push, when the size is the position the new voice will get.
    p.voiceIndex[voice.name] = int(p.result.score.voices.size());
    p.result.score.voices.push_back(std::move(voice));
}

void parseChord(Parser& p, const std::vector<std::string_view>& words, int line) {
    if (words.size() < 3) return p.error(line, "chord needs a name and at least one note");
    // Runs after the check for three words, since the subtraction is unsigned and would wrap for a
    // shorter line.
    if (words.size() - 2 > kMaxChordTones) return p.error(line, "a chord has at most 8 notes");
    std::vector<int> tones;
    for (size_t i = 2; i < words.size(); i++) {
        auto note = parseNoteName(words[i]);
        // Leaves before the chord is stored, so one bad note means the name stays undefined or
        // keeps its earlier notes.
        if (!note) return p.error(line, "bad note " + quote(words[i]));
        tones.push_back(*note);
    }
    // A name met again replaces the earlier notes, unlike a pattern, which grows. A stored chord
    // has at least one tone, and chordTone relies on that when it divides by the count.
    p.chordTones[std::string(words[1])] = tones;
}

void parsePattern(Parser& p, const std::vector<std::string_view>& words, int line) {
    if (words.size() < 3) return p.error(line, "pattern needs a name and steps");
    // Finds the pattern or creates an empty one, so a second line with the same name carries on
    // where the first ended.
    auto it = p.patterns.try_emplace(std::string(words[1])).first;
    for (size_t i = 2; i < words.size(); i++) {
        // Only a "|" standing as its own word is skipped; in "x|" it is a bad step.
        if (words[i] == "|") continue;  // a bar line for the reader
        if (!appendSteps(words[i], it->second))
            return p.error(line, "bad step " + quote(words[i]));
    }
    if (it->second.size() > kMaxPatternSteps) {
        p.error(line, "pattern " + quote(it->first) + " is longer than 64 bars");
        // The cut length is itself a whole number of bars, so the shortened pattern still passes
        // the check in resolvePlay.
        it->second.resize(kMaxPatternSteps);
    }
}

// Checks a bar range against the length of the piece.
std::optional<std::pair<int, int>> barsOf(Parser& p, std::string_view word, int line) {
    auto range = parseBarRange(word);
    // A range that passes lies within 1 to the number of bars, which lets callers index barChord
    // with bar - 1. When no length was given, bars is 0 and each range fails here.
    if (!range || range->second > p.result.score.bars) {
        p.error(line, "bad bar range " + quote(word) + " (the piece has " +
                          std::to_string(p.result.score.bars) + " bars)");
        return std::nullopt;
    }
    return range;
}

std::optional<int> voiceOf(Parser& p, std::string_view word, int line) {
    auto it = p.voiceIndex.find(word);
    if (it == p.voiceIndex.end()) {
        p.error(line, "unknown voice " + quote(word));
        return std::nullopt;
    }
    return it->second;
}

// "chords FIRST-LAST NAME ...": the chords take one bar each, in turn, across the range.
void resolveChords(Parser& p, const Pending& l) {
    // Bars are written only after all names are checked, so an unknown chord leaves the table
    // untouched. Where ranges overlap, the later line in the file wins.
    if (l.words.size() < 3) return p.error(l.line, "chords needs bars and chord names");
    auto range = barsOf(p, l.words[1], l.line);
    if (!range) return;
    std::vector<int> cycle;
    for (size_t i = 2; i < l.words.size(); i++) {
        if (!p.chordTones.count(l.words[i])) return p.error(l.line, "unknown chord " + quote(l.words[i]));
        auto at = std::find(p.chordNames.begin(), p.chordNames.end(), l.words[i]);
        // New names go at the end, so indices already stored in barChord stay valid. The iterator
        // that insert returns replaces the old one, which may dangle once the vector has grown.
        if (at == p.chordNames.end()) at = p.chordNames.insert(at, std::string(l.words[i]));
        cycle.push_back(int(at - p.chordNames.begin()));
    }
    // "chords 1-5 am f" gives am to bars 1, 3 and 5 and f to bars 2 and 4.
    for (int bar = range->first; bar <= range->second; bar++)
        p.barChord[bar - 1] = cycle[(bar - range->first) % cycle.size()];
}

// Chord tone n (1-based) of a chord; tones past the last one repeat an octave higher.
int chordTone(const std::vector<int>& tones, int n) {
    int size = int(tones.size());
    // For tones 60, 64, 67: n = 4 gives index 3 % 3 = 0 and one octave, 60 + 12 = 72; n = 9 gives
    // index 2 and two octaves, 67 + 24 = 91.
    return tones[(n - 1) % size] + 12 * ((n - 1) / size);
}

// "play FIRST-LAST VOICE PATTERN": the pattern loops from the range's first bar.
void resolvePlay(Parser& p, const Pending& l) {
    if (l.words.size() != 4) return p.error(l.line, "play needs bars, a voice and a pattern");
    // Range, voice and pattern are all looked up before giving up, so one line can report several
    // mistakes at once.
    auto range = barsOf(p, l.words[1], l.line);
    auto voice = voiceOf(p, l.words[2], l.line);
    auto pat = p.patterns.find(l.words[3]);
    if (pat == p.patterns.end()) return p.error(l.line, "unknown pattern " + quote(l.words[3]));
    if (!range || !voice) return;
    const std::vector<Step>& steps = pat->second;
    // The empty test is needed on its own: 0 is a multiple of 16, and the loop below takes a
    // remainder by the number of steps.
    if (steps.empty() || steps.size() % kSynthStepsPerBar != 0)
        return p.error(l.line, "pattern " + quote(pat->first) + " has " + std::to_string(steps.size()) +
                                   " steps, not a whole number of bars of 16");
    SynthScore& score = p.result.score;
    bool drum = score.voices[*voice].kind != SynthKind::Tone;
    // At tempo 120 a bar lasts 2 s and a step 0.125 s.
    double step = score.stepSeconds();
    // Holds indices rather than pointers, because score.notes may move its elements as it grows.
    std::vector<size_t> sounding;  // notes whose key is down
    auto releaseAll = [&](double t) {
        for (size_t n : sounding) score.notes[n].length = t - score.notes[n].start;
        sounding.clear();
    };
    // Steps count from 0 at the start of the piece and lastStep is exclusive: bars 9-16 cover
    // steps 128 to 255.
    int firstStep = (range->first - 1) * kSynthStepsPerBar;
    int lastStep = range->second * kSynthStepsPerBar;
    for (int g = firstStep; g < lastStep; g++) {
        const Step& s = steps[(g - firstStep) % steps.size()];
        // Computed from the step number rather than added up, so rounding errors don't pile up
        // over a long piece.
        double t = g * step;
        // Comes before releaseAll so that sounding notes keep ringing. "c4 -- ." at 0.125 s a step
        // is released on its fourth step and lasts 0.375 s. A hold at the start of the pattern
        // also carries a note over from the previous loop; after a rest it does nothing.
        if (s.kind == StepKind::Hold) continue;
        // Runs before the error returns below, so notes already written have their final length
        // even if the line is abandoned halfway. Those notes stay in the score.
        releaseAll(t);
        if (s.kind == StepKind::Rest) continue;
        // True in both bad cases: a drum given anything but a hit, and a tone voice given a hit.
        // Rests and holds were dealt with above, so they suit either kind.
        if (drum != (s.kind == StepKind::Hit)) {
            return p.error(l.line, drum ? "voice " + quote(l.words[2]) + " is a drum: its patterns take x and X"
                                        : "voice " + quote(l.words[2]) + " plays notes, not x or X");
        }
        std::vector<int> pitches;
        if (s.kind == StepKind::Hit || s.kind == StepKind::Note) {
            // A hit carries no pitch of its own and gets 60.
            pitches.push_back(s.kind == StepKind::Note ? s.value : 60);
        } else {
            // Step 20 falls in index 1, which is bar 2 to the reader; the message adds the 1 back.
            int chord = p.barChord[g / kSynthStepsPerBar];
            if (chord < 0)
                return p.error(l.line, "bar " + std::to_string(g / kSynthStepsPerBar + 1) + " has no chord");
            // The name is sure to be in the map, since resolveChords checks each one before it
            // goes into chordNames.
            const std::vector<int>& tones = p.chordTones[p.chordNames[chord]];
            if (s.kind == StepKind::Chord) pitches = tones;
            else pitches.push_back(chordTone(tones, s.value));
        }
        for (int pitch : pitches) {
            // Taken before the push, so it is the index of the note about to be added.
            sounding.push_back(score.notes.size());
            // The length of one step is provisional; releaseAll overwrites it when the note ends.
            score.notes.push_back({*voice, t, step, float(pitch), s.velocity});
        }
    }
    // Ends what still sounds at the close of the range's last bar, so a note doesn't ring on into
    // bars outside its play line.
    releaseAll(lastStep * step);
}

// "ramp FIRST-LAST VOICE cutoff|gain FROM TO"
void resolveRamp(Parser& p, const Pending& l) {
    if (l.words.size() != 6) return p.error(l.line, "ramp needs bars, a voice, cutoff or gain, and two values");
    auto range = barsOf(p, l.words[1], l.line);
    auto voice = voiceOf(p, l.words[2], l.line);
    auto from = parseNumber(l.words[4]);
    auto to = parseNumber(l.words[5]);
    bool cutoff = l.words[3] == "cutoff";
    if (!cutoff && l.words[3] != "gain") return p.error(l.line, "ramp moves cutoff or gain, not " + quote(l.words[3]));
    // The same limits as for the voice settings in kFloatKeys. Both ends of the ramp have to lie
    // within them.
    float low = cutoff ? 20.0f : 0.0f, high = cutoff ? 20000.0f : 4.0f;
    if (!from || !to || *from < low || *from > high || *to < low || *to > high)
        return p.error(l.line, "ramp values out of range");
    // Checked last, so bad values are reported even when the bars or the voice are wrong too.
    if (!range || !voice) return;
    p.result.score.ramps.push_back({*voice, cutoff ? SynthParam::Cutoff : SynthParam::Gain, range->first,
                                    range->second, float(*from), float(*to)});
}

void resolveSection(Parser& p, const Pending& l) {
    if (l.words.size() != 3) return p.error(l.line, "section needs a name and bars");
    if (auto range = barsOf(p, l.words[2], l.line))
        p.result.score.sections.push_back({std::string(l.words[1]), range->first, range->second});
}

// "tempo", "bars", "fade" and "master" take one number each.
void parseGlobal(Parser& p, const std::vector<std::string_view>& words, int line) {
    struct Range { const char* name; double low, high; const char* text; };
    static const Range kRanges[] = {{"tempo", 20, 400, "20 to 400"}, {"bars", 1, kMaxBars, "1 to 1000"},
                                    {"fade", 0, 60, "0 to 60"}, {"master", 0, 8, "0 to 8"}};
    // Set for each call, because the caller passes on only the four names in the table; a new
    // global needs a row here as well as a place in that test.
    const Range* range = nullptr;
    for (const Range& r : kRanges)
        if (words[0] == r.name) range = &r;
    // A missing number and extra words both become nullopt, so they share the message for a value
    // out of range.
    auto value = words.size() == 2 ? parseNumber(words[1]) : std::nullopt;
    // Only bars has to be whole: 12.5 bars is refused, while a tempo of 12.5 fails by its range
    // alone.
    bool whole = words[0] != "bars" || (value && *value == std::floor(*value));
    if (!value || *value < range->low || *value > range->high || !whole)
        return p.error(line, std::string(range->name) + " takes one number from " + range->text);
    SynthScore& score = p.result.score;
    if (words[0] == "tempo") score.tempo = *value;
    else if (words[0] == "bars") score.bars = int(*value);
    else if (words[0] == "fade") score.fade = *value;
    else score.master = float(*value);
}

}  // namespace

SynthParseResult synthParseScore(std::string_view text, std::string_view fileName) {
    Parser p;
    p.file = fileName;
    // Logical lines: a line that starts with "+" continues the one before it.
    std::vector<Pending> lines;
    int line = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before blank lines are skipped, so messages match the lines of the text.
        line++;
        std::vector<std::string_view> words = splitWords(withoutComment(raw));
        if (words.empty()) continue;
        // A joined line keeps the number of its first part, and errors in a continuation are
        // reported there. Blank and comment lines in between don't break the join, as they add
        // nothing to the list.
        if (words[0] != "+") lines.push_back({words, line});
        else if (lines.empty()) p.error(line, "\"+\" continues a line, but none comes before it");
        else lines.back().words.insert(lines.back().words.end(), words.begin() + 1, words.end());
    }
    // Starts only after all lines are joined, since a "+" may extend any directive. Empty lines
    // were dropped, so words[0] exists.
    for (const Pending& l : lines) {
        std::string_view key = l.words[0];
        if (key == "tempo" || key == "bars" || key == "fade" || key == "master") parseGlobal(p, l.words, l.line);
        else if (key == "voice") parseVoice(p, l.words, l.line);
        else if (key == "chord") parseChord(p, l.words, l.line);
        else if (key == "pattern") parsePattern(p, l.words, l.line);
        else if (key == "chords" || key == "play" || key == "ramp" || key == "section") p.pending.push_back(l);
        else p.error(l.line, "unknown directive " + quote(key));
    }
    // Zero can only mean that no valid bars line was read, because parseGlobal accepts 1 or more.
    // The message carries the number of the last line.
    if (p.result.score.bars == 0) p.error(line, "the score does not say how many bars it has");
    // Sized once the final bar count is known and before any line is resolved; resolveChords and
    // resolvePlay index it without further checks.
    p.barChord.assign(p.result.score.bars, -1);
    // Chords first: a play line may come before the chords it uses.
    for (const Pending& l : p.pending)
        if (l.words[0] == "chords") resolveChords(p, l);
    // By now each bar has its final chord. Play, ramp and section lines take effect in file order.
    for (const Pending& l : p.pending) {
        if (l.words[0] == "play") resolvePlay(p, l);
        else if (l.words[0] == "ramp") resolveRamp(p, l);
        else if (l.words[0] == "section") resolveSection(p, l);
    }
    // Each play line appends its own run of notes, so the list is out of time order until here.
    // The stable sort keeps notes with equal starts in file order, which keeps the result
    // repeatable.
    std::stable_sort(p.result.score.notes.begin(), p.result.score.notes.end(),
                     [](const SynthNote& a, const SynthNote& b) { return a.start < b.start; });
    // The explicit move is needed because result is a member of a local, which a plain return
    // would copy.
    return std::move(p.result);
}
