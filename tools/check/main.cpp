// tovexa-check: the show validator. Prints every problem the player's loaders and the timeline
// check find, as file:line:col: level: text, and a count; exits 1 when there are errors.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "check_show.h"

int main(int argc, char** argv) {
    CLI::App app{"Checks a show as the player would read it: sections, keys, commands, parameters, values, "
                 "names and files."};
    CheckOptions options;
    bool quiet = false;
    app.add_option("SHOW", options.show, "Show folder (343.dat, quillomera.mp3, loose files) or a 343.dat")
        ->required();
    app.add_option("--timeline", options.timeline,
                   "Check this text timeline instead of scripts\\script.sqp; messages name its lines");
    app.add_flag("-q,--quiet", quiet, "Print only the count (with --coverage: only what is missing)");
    app.add_flag("--coverage", options.coverage,
                 "List the commands, values, script keys and texture-program operations the show uses and those "
                 "it does not; exits 1 when something is missing or the show has errors");
    CLI11_PARSE(app, argc, argv);

    CheckResult result = checkShow(options);
    if (options.coverage) {
        // The validator's errors first: a show that cannot be read uses nothing.
        for (const ReportEntry& e : result.entries)
            if (e.level == ReportLevel::Error) std::printf("%s\n", reportFormat(e).c_str());
        std::printf("%s", coverageFormat(result.coverage, quiet).c_str());
        return result.errors > 0 || coverageMissing(result.coverage) > 0 ? 1 : 0;
    }
    if (!quiet)
        for (const ReportEntry& e : result.entries) std::printf("%s\n", reportFormat(e).c_str());
    std::printf("%d error%s, %d warning%s\n", result.errors, result.errors == 1 ? "" : "s", result.warnings,
                result.warnings == 1 ? "" : "s");
    return result.errors > 0 ? 1 : 0;
}
