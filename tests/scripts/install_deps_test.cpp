// scripts/install-deps with stand-ins for the package tools: a package manager lock held by
// another run is waited for, a lock that stays is given up on with a message, and other failures
// end at once.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs scripts/install-deps against fake dpkg-query, id, sleep and apt-get programs placed first
// on its PATH, and judges it by what it leaves behind. runInstallDeps builds a fresh directory for
// the named run, starts the script with its standard error sent to a file, and turns the logs of
// the fakes into a DepsRun. The tests compare exit code, messages, apt-get calls and sleeps. The
// name picks the directory, so each run needs its own to keep its logs apart.
struct DepsRun {
    int exitCode = -1;
    std::string err;
    int aptCalls = 0, sleeps = 0;
    std::string calls;  // apt-get's command lines
};

// The temporary stream closes at the end of its statement, so the script is complete on disk
// before it is made executable and run.
void writeScript(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
}

// A file that does not exist reads as an empty string, so a run that never called apt-get or sleep
// counts zero calls.
std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// apt-get fails with a lock message the first lockedCalls times (or with another error when
// otherFailure), then succeeds. Every package reads as missing, and the user is root.
DepsRun runInstallDeps(const std::string& name, int lockedCalls, bool otherFailure, int waitSeconds,
                       const std::string& groups = "") {
    fs::path dir = fs::path(TOVEXA_TEST_OUTPUT) / "install-deps" / name;
    // The fakes append to their logs, so lines left by an earlier run of the same name would raise
    // the counts.
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    const std::string calls = (dir / "calls").string(), sleeps = (dir / "sleeps").string();
    writeScript(dir / "bin" / "dpkg-query", "exit 1\n");
    writeScript(dir / "bin" / "id", "echo 0\n");
    // Logs the call and returns at once, so a 300 s limit costs the test no real waiting.
    writeScript(dir / "bin" / "sleep", "echo x >> '" + sleeps + "'\n");
    // The call is logged before the lines are counted, so n is the number of this call, from 1.
    // With lockedCalls 3, calls 1 to 3 exit with 100 and call 4 succeeds. With otherFailure every
    // call fails and lockedCalls plays no part.
    writeScript(dir / "bin" / "apt-get",
                "echo \"$*\" >> '" + calls + "'\n"
                "n=$(wc -l < '" + calls + "')\n" +
                (otherFailure ? std::string("echo 'E: Unable to locate package nonsense' >&2; exit 100\n")
                              : "if [ \"$n\" -le " + std::to_string(lockedCalls) +
                                    " ]; then echo 'E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by "
                                    "process 4242 (apt-get)' >&2; exit 100; fi\nexit 0\n"));
    // groups is left unquoted so that the shell splits it into arguments and an empty string adds
    // none.
    std::string command = "PATH='" + (dir / "bin").string() + ":/usr/bin:/bin' TOVEXA_APT_WAIT=" +
                          std::to_string(waitSeconds) + " sh '" + TOVEXA_SOURCE_DIR + "/scripts/install-deps' " + groups + " >/dev/null 2>'" +
                          (dir / "err").string() + "'";
    int status = std::system(command.c_str());
    DepsRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readText(dir / "err");
    run.calls = readText(dir / "calls");
    std::istringstream callLines(readText(dir / "calls")), sleepLines(readText(dir / "sleeps"));
    for (std::string line; std::getline(callLines, line);) run.aptCalls++;
    for (std::string line; std::getline(sleepLines, line);) run.sleeps++;
    return run;
}

}  // namespace

TEST(InstallDeps, WaitsForALockHeldByAnotherRun) {
    DepsRun run = runInstallDeps("waits", 3, false, 300);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.aptCalls, 5) << "three refused updates, the update, the install";
    EXPECT_EQ(run.sleeps, 3);
    EXPECT_NE(run.err.find("another package manager run holds the lock; waiting up to 300s"), std::string::npos)
        << run.err;
}

TEST(InstallDeps, GivesUpOnALockThatStays) {
    // 1000 locked calls outlast the limit: the tries fall at 0, 5 and 10 s, and the script then
    // ends with its own code 1, not the 100 of apt-get.
    DepsRun run = runInstallDeps("gives-up", 1000, false, 10);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.aptCalls, 3) << "10 s in steps of 5: three tries";
    EXPECT_NE(run.err.find("still holds the lock after 10s; giving up"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Could not get lock"), std::string::npos) << run.err;
}

TEST(InstallDeps, OtherFailuresEndAtOnce) {
    DepsRun run = runInstallDeps("other", 0, true, 300);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.aptCalls, 1);
    EXPECT_EQ(run.sleeps, 0);
    EXPECT_NE(run.err.find("Unable to locate package"), std::string::npos) << run.err;
}

// Each command installs what it needs: playing needs no test, benchmark, fuzzing or photograph
// packages; the tests add theirs, and so do the benchmarks and fuzzing.
TEST(InstallDeps, EachCommandGetsItsOwnPackages) {
    struct GroupCase {
        const char* groups;
        std::vector<const char*> present, absent;
    };
    const GroupCase cases[] = {
        {"", {"cmake", "freeglut3-dev", "ffmpeg", "xvfb"}, {"libgtest-dev", "libbenchmark-dev", "clang", "mate-backgrounds"}},
        {"run", {"cmake", "libsdl2-dev", "libcpp-httplib-dev"}, {"libgtest-dev", "lib3ds-dev", "libjpeg-turbo-progs", "chromium"}},
        {"test", {"cmake", "libgtest-dev", "lib3ds-dev", "unzip"}, {"libbenchmark-dev", "clang", "mate-backgrounds"}},
        {"bench", {"cmake", "libbenchmark-dev", "mate-backgrounds", "libjpeg-turbo-progs"}, {"libgtest-dev", "clang"}},
        {"fuzz", {"cmake", "clang", "llvm"}, {"libgtest-dev", "libbenchmark-dev"}},
    };
    for (const GroupCase& c : cases) {
        DepsRun run = runInstallDeps(std::string("group-") + (*c.groups ? c.groups : "none"), 0, false, 300, c.groups);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The log holds the update line first, so the search starts the text at the install
        // command. The word "install" and any options land in the list too, which does no harm to
        // lookups by package name.
        std::string install = run.calls.substr(run.calls.find("install"));
        std::istringstream words(install);
        std::vector<std::string> packages;
        for (std::string w; words >> w;) packages.push_back(w);
        // Compares whole words, so a package whose name merely contains "clang" does not count as
        // clang.
        auto has = [&](const char* p) { return std::find(packages.begin(), packages.end(), p) != packages.end(); };
        for (const char* p : c.present) EXPECT_TRUE(has(p)) << c.groups << ": " << p;
        for (const char* p : c.absent) EXPECT_FALSE(has(p)) << c.groups << ": " << p;
    }
    // A group name the script does not know has to be refused before the first apt-get call, with
    // exit code 2.
    DepsRun unknown = runInstallDeps("group-unknown", 0, false, 300, "photos");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.aptCalls, 0);
    EXPECT_NE(unknown.err.find("unknown group \"photos\""), std::string::npos) << unknown.err;
}
