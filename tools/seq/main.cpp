// tovexa-seq: the timeline compiler. Turns the text form of a timeline into the binary file the
// player reads, a binary file back into text, and either into a picture.
#include "sequence/sequence_file.h"  // the stored form
#include "sequence/sequence_text.h"  // the text form
#include "sequence/sequence_tempo.h" // the bar ruler from the timeline's own tempo
#include "tool_files.h"               // toolReadText, toolWriteFile

#include "plot.h"
#include "platform/audio.h"  // the music's loudness

#include <CLI/CLI.hpp>  // options

#include <cstdio>
#include <iostream>

namespace {

int fail(const std::string& message) { return toolFail("tovexa-seq", message); }

// The output is opened only after the whole text has parsed, so a syntax error leaves an existing
// file at that path untouched. The message starts with file:line:column, the form many editors can
// jump to.
int compile(const std::string& in, const std::string& out) {
    std::string text;
    if (!toolReadText(in, text)) return fail(in + ": cannot read the file");
    SeqFile file;
    SeqTextError error;
    if (!seqTextParse(text, file, error))
        return fail(in + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message);
    std::vector<uint8_t> bytes = seqFileWrite(file);
    if (!toolWriteFile(out, bytes)) return fail(out + ": cannot write the file");
    return 0;
}

int decompile(const std::string& in, const std::string& out, bool force) {
    std::string data;
    if (!toolReadText(in, data)) return fail(in + ": cannot read the file");
    SeqFile file;
    SeqFileReadResult result =
        seqFileRead(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), file);
    // An inexact read stops here unless forced, before any text is written. With --force the
    // warning goes to standard error, so text piped from standard output stays free of it, and the
    // exit code is still 0 if the writing succeeds.
    if (!result.exact) {
        std::string where = in + ": byte " + std::to_string(result.problemAt) + ": " + result.problem;
        if (!force) return fail(where + " (--force prints what the player would read)");
        std::cerr << "tovexa-seq: " << where << "; the text below will not compile to the same bytes\n";
    }
    std::string text = seqTextWrite(file);
    if (out.empty()) {
        std::cout << text;
        return std::cout ? 0 : 1;
    }
    if (!toolWriteText(out, text)) return fail(out + ": cannot write the file");
    return 0;
}

// A stored timeline (.sqp) as the player reads it, or a text one with the lines of its events.
int plot(const std::string& in, const std::string& out, const std::string& music, PlotOptions options, bool bpmGiven) {
    std::string data;
    if (!toolReadText(in, data)) return fail(in + ": cannot read the file");
    SeqFile file;
    SeqTextLines lines;
    // The size test comes first because size() - 4 would wrap round on a shorter name. Only the
    // two spellings .sqp and .SQP count as stored; a name such as a.Sqp is parsed as text.
    bool stored = in.size() >= 4 && (in.compare(in.size() - 4, 4, ".sqp") == 0 || in.compare(in.size() - 4, 4, ".SQP") == 0);
    if (stored) {
        seqFileRead(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), file);
    } else {
        SeqTextError error;
        if (!seqTextParse(data, file, error, &lines))
            return fail(in + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message);
    }
    // A timeline with its own tempo draws its bars unless --bpm says otherwise.
    SeqTempo tempo = seqFileTempo(file);
    // A --bpm on the command line also drops the timeline's own offset, so bar 1 then starts at
    // the default of 0 seconds.
    if (!bpmGiven && tempo.bpm > 0) options.bpm = tempo.bpm, options.barOffset = tempo.offset;
    Sequence sequence;
    std::vector<uint8_t> bytes = seqFileWrite(file);
    parseSequence(sequence, bytes);
    if (!music.empty()) {
        std::string error;
        // Without --music the loudness stays empty, and the picture keeps its music strip but
        // draws no curve in it.
        if (!audioLoudness(music, options.loudnessWindowMs, options.loudness, &error)) return fail(error);
    }
    std::string error;
    if (!plotTimeline(sequence, lines, options, out, error)) return fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Compiles a timeline from its text form to the binary sequence file, and back."};
    app.require_subcommand(1);

    // The options keep references to these locals and fill them during parsing, so they must be
    // declared here and outlive the parse.
    std::string compileIn, compileOut;
    CLI::App* compileCmd = app.add_subcommand("compile", "Compile a text timeline to a binary .sqp file");
    compileCmd->add_option("IN", compileIn, "Text timeline")->required();
    compileCmd->add_option("OUT", compileOut, "Binary sequence file to write")->required();

    std::string decompileIn, decompileOut;
    bool force = false;
    CLI::App* decompileCmd = app.add_subcommand("decompile", "Print the text form of a binary .sqp file");
    decompileCmd->add_option("IN", decompileIn, "Binary sequence file")->required();
    decompileCmd->add_option("-o,--output", decompileOut, "Write the text here instead of standard output");
    decompileCmd->add_flag("--force", force, "Print a damaged file as far as it could be read");

    std::string plotIn, plotOut, plotMusic;
    PlotOptions plotOptions;
    CLI::App* plotCmd = app.add_subcommand("plot", "Draw a timeline (text or .sqp) as a PNG or SVG picture");
    plotCmd->add_option("TIMELINE", plotIn, "Text timeline, or a binary .sqp file")->required();
    plotCmd->add_option("OUT", plotOut, "Picture to write: NAME.png or NAME.svg")->required();
    plotCmd->add_option("--music", plotMusic, "The soundtrack (MP3), drawn as its loudness under the layers");
    plotCmd->add_option("--width", plotOptions.width, "Width in pixels")->check(CLI::Range(400, 20000))->capture_default_str();
    // The option is kept so that its count can tell a typed --bpm 120 from the default 120. A
    // typed 0 counts as well, and hides the bars even if the timeline has a tempo.
    CLI::Option* bpmOption =
        plotCmd->add_option("--bpm", plotOptions.bpm, "Tempo of the music, for the bar ruler (0: no bars); "
                                                      "default: the timeline's bpm, else 120")
            ->check(CLI::Range(0.0, 1000.0))->capture_default_str();
    plotCmd->add_option("--bar-beats", plotOptions.beatsPerBar, "Beats in a bar")->check(CLI::Range(1, 64))->capture_default_str();

    // This macro returns from main by itself on a bad command line or --help, so nothing below
    // runs with half-filled options.
    CLI11_PARSE(app, argc, argv);
    if (*compileCmd) return compile(compileIn, compileOut);
    if (*plotCmd) return plot(plotIn, plotOut, plotMusic, plotOptions, bpmOption->count() > 0);
    return decompile(decompileIn, decompileOut, force);
}
