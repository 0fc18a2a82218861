#pragma once
// Helpers the synthesizer's tests share: reading files, the loud fixture score, running a program.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "synth.h"

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Every kind of voice, mixed far too loud (tests/data/synth/loud.score).
inline SynthScore loudScore() {
    SynthParseResult r = synthParseScore(readFile(TOVEXA_TEST_DATA "/synth/loud.score"), "loud.score");
    EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : r.errors.front());
    return r.score;
}

inline SynthScore builtinScore() { return synthParseScore(synthBuiltinScore(), "quillomera.score").score; }

struct RunResult {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

inline RunResult runCommand(const std::string& command) {
    RunResult r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, got);
    int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
