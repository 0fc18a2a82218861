// tovexa-synth: renders a score (by default the sample show's piece) to a WAV file.
#include <CLI/CLI.hpp>  // options
#include <cstdio>       // messages

#include "synth.h"
#include "tool_files.h"  // toolReadFile, toolWriteFile

namespace {

// One line per section of the score: where it starts and how loud it is.
void printLevels(const SynthScore& score, const std::vector<int16_t>& pcm) {
    auto line = [](const char* name, double from, double to, SynthLevel level) {
        std::printf("%-12s %6.1f-%6.1f s  peak %6.1f dBFS  rms %6.1f dBFS\n", name, from, to, level.peakDb, level.rmsDb);
    };
    // Left and right samples alternate in pcm, so there are half as many frames as samples.
    int64_t frames = int64_t(pcm.size() / 2);
    for (const SynthSection& s : score.sections) {
        // Bars are 1-based and the last one is included, so with 2 s bars a section 9-16 covers 16
        // s to 32 s. Both ends are clamped to the rendered frames: after a --seconds cut a section
        // gives a shorter or empty span instead of one past the end of pcm.
        int64_t from = std::min(frames, int64_t(std::llround((s.firstBar - 1) * score.barSeconds() * kSynthRate)));
        int64_t to = std::min(frames, int64_t(std::llround(s.lastBar * score.barSeconds() * kSynthRate)));
        std::span<const int16_t> part(pcm.data() + 2 * from, size_t(2 * (to - from)));
        // The times come from the score and are not clamped, so a section wholly past the cut
        // still shows its full range, with levels of -inf.
        line(s.name.c_str(), (s.firstBar - 1) * score.barSeconds(), s.lastBar * score.barSeconds(), synthMeasure(part));
    }
    line("whole", 0.0, double(frames) / kSynthRate, synthMeasure(pcm));
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tovexa-synth: renders a score to a 44.1 kHz stereo 16-bit WAV file.\n"
                 "Without --score it renders the sample show's piece, quillomera."};
    // 0 stands for the whole piece. The option's check refuses 0, so it remains only when
    // --seconds is not given.
    double seconds = 0.0;
    std::string scorePath, outPath;
    bool levels = false;
    app.add_option("--seconds", seconds, "Render only the first S seconds")->check(CLI::PositiveNumber);
    app.add_option("--score", scorePath, "The score to render (default: the built-in piece)");
    app.add_flag("--levels", levels, "Print the peak and RMS level of each section");
    app.add_option("OUT", outPath, "The WAV file to write")->required();
    CLI11_PARSE(app, argc, argv);

    std::string text;
    // The name only labels parse errors.
    std::string name = scorePath.empty() ? "quillomera.score" : scorePath;
    if (scorePath.empty()) text = std::string(synthBuiltinScore());
    else if (!toolReadText(scorePath, text)) {
        std::fprintf(stderr, "tovexa-synth: %s: cannot read the score\n", scorePath.c_str());
        return 1;
    }
    SynthParseResult parsed = synthParseScore(text, name);
    // Every error is printed before stopping, and a bad score leaves any existing output file
    // untouched.
    for (const std::string& e : parsed.errors) std::fprintf(stderr, "tovexa-synth: %s\n", e.c_str());
    if (!parsed.errors.empty()) return 1;

    std::vector<int16_t> pcm = synthRender(parsed.score, seconds);
    if (!toolWriteFile(outPath, synthWavBytes(pcm))) {
        std::fprintf(stderr, "tovexa-synth: %s: cannot write the WAV file\n", outPath.c_str());
        return 1;
    }
    if (levels) printLevels(parsed.score, pcm);
    return 0;
}
