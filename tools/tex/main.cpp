// tovexa-tex: compiles texture programs from their text form, prints program files as text, and
// renders a program through the player's own generator to a PNG preview.
#include <CLI/CLI.hpp>  // command line

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "proctex/op_table.h"      // operation names for --each pictures
#include "proctex/program_text.h"  // text form <-> program file
#include "proctex/proctex.h"       // the generator
#include "texture/png_file.h"      // pngWrite
#include "tool_files.h"  // toolReadFile, toolWriteFile

namespace {
// Passes on the value of toolFail, which render and main return as the exit status; loadProgram
// and writePicture call it only for the message and report failure as false.
int fail(const std::string& message) { return toolFail("tovexa-tex", message); }

// Lower-cases the extension before comparing, so "WOOD.TXT" counts as text too. The uint8_t cast
// is needed because tolower is undefined for negative char values other than EOF.
bool isTextProgram(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = char(std::tolower(uint8_t(c)));
    return ext == ".txt";
}

// Reads a text program (compiling it) or a program file; messages go to standard error.
bool loadProgram(const std::string& path, GenProgram& program) {
    std::string bytes;
    if (!toolReadText(path, bytes)) {
        fail(path + ": cannot read the file");
        return false;
    }
    if (isTextProgram(path)) {
        // Messages are printed whether or not parsing succeeded, so warnings still show for a
        // program that compiles; only the parser's result decides success.
        std::vector<GenTextMessage> messages;
        bool ok = genProgramParse(bytes, program, messages);
        for (const GenTextMessage& m : messages)
            std::cerr << "tovexa-tex: " << path << ":" << m.line << ":" << m.column << ": "
                      << (m.warning ? "warning: " : "") << m.text << "\n";
        return ok;
    }
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // A wrong size only warns and decoding goes on, so unlike a text program with errors, a
    // program file that can be read always loads.
    if (data.size() != GEN_PROGRAM_BYTES)
        std::cerr << "tovexa-tex: " << path << ": warning: a program file has 22020 bytes, this one " << data.size()
                  << (data.size() < GEN_PROGRAM_BYTES ? " (the rest reads as zeros)" : " (the rest is ignored)") << "\n";
    // The counts are taken from the raw bytes to report what the file itself claims. A count of -3
    // is reported as taken as 0, one above GEN_MAX_OPS as GEN_MAX_OPS.
    for (int l = 0; l < GEN_LAYERS; l++) {
        int32_t count = genProgramRawCount(data, l);
        if (count < 0 || count > GEN_MAX_OPS)
            std::cerr << "tovexa-tex: " << path << ": warning: layer " << l << " claims " << count
                      << " operations; taken as " << (count < 0 ? 0 : GEN_MAX_OPS) << "\n";
    }
    program = genProgramDecode(data);
    return true;
}

// Writes one buffer of the shared generator state as it stands now, so genInit must have run
// first. The index is not checked here; the range check on --buffer in main keeps it valid.
bool writePicture(const std::string& path, int buffer) {
    const GenState& g = genState();
    PngImage image{g.width, g.height, 3, g.buffers[buffer]};
    std::string error;
    if (!pngWrite(path, image, &error)) {
        fail(path + ": " + error);
        return false;
    }
    return true;
}

int render(const std::string& in, const std::string& out, int size, int buffer, const std::string& eachDir) {
    GenProgram program;
    if (!loadProgram(in, program)) return 1;
    // A power of two has a single bit set, so 256 & 255 is 0 and passes, while 96 & 95 is 64 and
    // fails. Zero would pass the bit test too, hence the size < 1 test.
    if (size < 1 || size > GEN_MAX_SIZE || (size & (size - 1)) != 0)
        return fail("--size must be a power of two from 1 to " + std::to_string(GEN_MAX_SIZE));
    // Runs once, before the first operation: all layers work on the same generator state, each
    // operation building on what the earlier ones left.
    genInit(size, size);
    if (!eachDir.empty()) std::filesystem::create_directories(eachDir);
    int step = 0;
    for (int l = 0; l < GEN_LAYERS; l++) {
        const GenLayer& layer = program.layers[l];
        for (int i = 0; i < layer.count; i++) {
            genRunOp(layer.codes[i], layer.params[i]);
            if (eachDir.empty()) continue;
            const GenOpInfo* op = genOpByCode(layer.codes[i]);
            char name[160];
            // The step number runs on across layers, so the names sort in order of execution:
            // after five operations in layer 0, the first of layer 1 gets 006-layer1. The
            // temporary string for an unknown code lives until snprintf returns.
            std::snprintf(name, sizeof name, "%03d-layer%d-%s.png", ++step, l,
                          op ? op->name : ("op" + std::to_string(layer.codes[i])).c_str());
            // The first picture that fails ends the run, and the final picture is then not
            // written.
            if (!writePicture((std::filesystem::path(eachDir) / name).string(), buffer)) return 1;
        }
    }
    return writePicture(out, buffer) ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Texture programs: compile the text form, print a program file as text, render a preview"};
    app.require_subcommand(1);
    std::string in, out, eachDir;
    int size = 256, buffer = 4;

    auto* compile = app.add_subcommand("compile", "Compile a text program into a 22020-byte program file");
    compile->add_option("IN", in, "text program")->required();
    compile->add_option("OUT", out, "program file to write (.TEX)")->required();

    auto* decompile = app.add_subcommand("decompile", "Print a program file in the text form");
    decompile->add_option("IN", in, "program file (.TEX)")->required();

    auto* renderCmd = app.add_subcommand("render", "Run a program (text or .TEX) and write the picture as PNG");
    renderCmd->add_option("IN", in, "text program (.txt) or program file")->required();
    renderCmd->add_option("OUT", out, "PNG picture to write")->required();
    renderCmd->add_option("--size", size, "edge length, a power of two")->capture_default_str();
    renderCmd->add_option("--buffer", buffer, "buffer to write (the texture is buffer 4)")
        ->check(CLI::Range(0, GEN_BUFFERS - 1))
        ->capture_default_str();
    renderCmd->add_option("--each", eachDir, "also write the buffer after every operation into this folder");

    // Returns from main here on a bad command line and also for --help.
    CLI11_PARSE(app, argc, argv);

    if (*compile) {
        GenProgram program;
        if (!loadProgram(in, program)) return 1;
        // Reached only after a successful load, so a text program with errors leaves an existing
        // output file untouched.
        if (!toolWriteFile(out, genProgramEncode(program))) return fail(out + ": cannot write the file");
        return 0;
    }
    if (*decompile) {
        GenProgram program;
        if (!loadProgram(in, program)) return 1;
        // Only the program text goes to standard output; warnings go to standard error, so the
        // output can be redirected into a .txt file.
        std::cout << genProgramFormat(program);
        return 0;
    }
    return render(in, out, size, buffer, eachDir);
}
