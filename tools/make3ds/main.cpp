// tovexa-make3ds: writes a 3D Studio file from a readable scene description.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "model3ds/writer3ds.h"  // compile3dsDescription
#include "tool_files.h"            // toolReadText, toolWriteFile

// Reads the scene description, compiles it in memory and writes the output last, so a failed read
// or compile leaves an existing output file untouched. Each of these failures, like a failed
// write, is told on standard error and gives exit status 1.
int main(int argc, char** argv) {
    CLI::App app{"Writes a .3DS file (meshes with mapping and smoothing groups, hierarchy, TCB keys, "
                 "omni lights and cameras) from a scene description; see tools/make3ds/README.md."};
    std::string input, output;
    app.add_option("DESCRIPTION", input, "the scene description (text)")->required();
    app.add_option("OUTPUT", output, "the .3DS file to write")->required();
    CLI11_PARSE(app, argc, argv);

    std::string text;
    if (!toolReadText(input, text)) {
        std::fprintf(stderr, "tovexa-make3ds: %s: cannot read the file\n", input.c_str());
        return 1;
    }
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes = compile3dsDescription(text, input, errors);
    // Prints the whole list before giving up, so one run can show several mistakes. A single entry
    // is enough to stop the write, whatever bytes holds.
    for (const std::string& e : errors) std::fprintf(stderr, "tovexa-make3ds: %s\n", e.c_str());
    if (!errors.empty()) return 1;
    if (!toolWriteFile(output, bytes)) {
        std::fprintf(stderr, "tovexa-make3ds: %s: cannot write the file\n", output.c_str());
        return 1;
    }
    return 0;
}
