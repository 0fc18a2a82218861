// tovexa-pack: builds the data archive from a folder tree, lists it, prints a member, and checks
// that every member decodes the same from its start and from each inflate checkpoint.
#include <CLI/CLI.hpp>  // command line

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tool_files.h"
#include "pack/archive_tool.h"

namespace {

// Builds, lists, extracts from and verifies the data archive, one subcommand per run. Building
// goes straight to packBuildArchive; the other three first call openArchive, which reads the file
// through the player's pack layer, and then work on the directory it found. Scan damage and
// comment problems are collected during opening and printed by reportArchiveProblems. Messages go
// to standard error, which keeps standard output free for the listing or a member's bytes.
int fail(const std::string& message) { return toolFail("tovexa-pack", message); }

// Opens the archive through the player's scan; nullptr (with a message) when it cannot be read.
const PackArchive* openArchive(const std::string& file) {
    // The state is global. It is reset first so that the test for an empty archive list below
    // speaks about this file alone.
    packReset();
    // Must be set before the open, because that is when the scan runs.
    packState().printDamage = false;  // said below, with the tool's name
    packOpenArchive(file);
    if (packState().archives.empty()) {
        fail(file + ": " + std::strerror(packLastError()));
        return nullptr;
    }
    // The pointer is borrowed: the pack state owns the archive, so it must not be reset while the
    // caller still uses it.
    return packState().archives.back().get();
}

// Scan and comment problems; returns true when there were any.
bool reportArchiveProblems(const std::string& file, const PackArchive& archive) {
    // Both kinds of problem are printed before returning, so one does not hide the other. A
    // missing checkpoint comment is not a problem in itself.
    bool any = false;
    if (!archive.damage.empty()) {
        fail(file + ": " + archive.damage);
        any = true;
    }
    if (archive.hasComment && !archive.commentError.empty()) {
        fail(file + ": checkpoint comment: " + archive.commentError);
        any = true;
    }
    return any;
}

// The numbers are the ZIP format's compression methods.
const char* methodName(int32_t method) {
    if (method == 0) return "stored";
    if (method == 8) return "deflated";
    return "other";
}

int runBuild(const std::string& out, const std::string& dir, const PackBuildOptions& options, bool quiet) {
    PackBuildReport report;
    std::string error;
    if (!packBuildArchive(out, dir, options, report, error)) return fail(error);
    // Warnings are printed even with --quiet and do not change the exit code.
    for (const std::string& w : report.warnings) std::fprintf(stderr, "tovexa-pack: %s: %s\n", out.c_str(), w.c_str());
    if (quiet) return 0;
    // The casts make the 64-bit counts match %llu on every platform.
    std::printf("%s: %zu members, %llu bytes packed into %llu, %zu checkpoints\n", out.c_str(), report.members,
                (unsigned long long)report.inputBytes, (unsigned long long)report.archiveBytes, report.checkpoints);
    return 0;
}

int runList(const std::string& file) {
    const PackArchive* archive = openArchive(file);
    if (!archive) return 1;
    std::printf("%-8s %10s %10s %11s  %s\n", "method", "size", "compressed", "checkpoints", "name");
    for (const PackEntry& e : archive->directory) {
        // For a method other than stored or deflated the number itself is shown, which tells more
        // than a general word.
        std::string method = e.method == 0 || e.method == 8 ? methodName(e.method) : std::to_string(e.method);
        std::printf("%-8s %10u %10u %11zu  %s\n", method.c_str(), e.uncompressedSize, e.compressedSize,
                    e.checkpoints.size(), e.name.c_str());
    }
    if (!archive->hasComment) std::printf("(no checkpoint comment)\n");
    // The table is printed first, so a damaged archive still lists the members that were found;
    // the exit code then says that something was wrong.
    return reportArchiveProblems(file, *archive) ? 1 : 0;
}

int runCat(const std::string& file, const std::string& name) {
    const PackArchive* archive = openArchive(file);
    if (!archive) return 1;
    // Both sides are normalised in the same way, so case and the kind of slash do not matter. If
    // several members match, the first in the directory is taken.
    std::string wanted = packNormaliseName(name);
    for (const PackEntry& e : archive->directory) {
        if (packNormaliseName(e.name) != wanted) continue;
        std::vector<uint8_t> bytes;
        int32_t error = PACK_OK;
        bool ok = packReadMember(*archive, e, bytes, error);
        // The bytes are written before the result of the read is looked at, so whatever could be
        // decoded of a damaged member still comes out. The flush is part of the test because a
        // full disk or closed pipe may only show when the buffer is emptied.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            return fail(std::string("standard output: ") + std::strerror(errno));
        if (!ok) return fail(file + ": member " + e.name + ": " + packErrorText(error));
        return 0;
    }
    // Damage is reported ahead of the missing name, since it may be the reason the member was not
    // found.
    reportArchiveProblems(file, *archive);
    return fail(file + ": no member " + name);
}

int runVerify(const std::string& file) {
    const PackArchive* archive = openArchive(file);
    if (!archive) return 1;
    // The result is kept instead of returned at once, so the members are verified even when the
    // scan found damage.
    bool damaged = reportArchiveProblems(file, *archive);
    PackVerifyReport report = packVerifyArchive(*archive);
    // Prints every problem; the return value of fail is not needed here because the exit code is
    // decided on the next line.
    for (const std::string& p : report.problems) fail(file + ": member " + p);
    if (damaged || !report.problems.empty()) return 1;
    std::printf("%s: %zu members, %zu checkpoints verified\n", file.c_str(), report.members, report.checkpoints);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Builds and checks Tovexa data archives (ZIP files with inflate checkpoints)."};
    app.require_subcommand(1);

    std::string out, dir, file, name;
    PackBuildOptions options;
    CLI::App* build = app.add_subcommand("build", "Pack a folder tree into an archive");
    build->add_option("OUT", out, "Archive to write (for example 343.dat)")->required();
    build->add_option("DIR", dir, "Folder whose files become the members")->required()->check(CLI::ExistingDirectory);
    // One --store may be followed by several globs.
    build->add_option("--store", options.storeGlobs, "Store members matching these globs instead of deflating")
        ->expected(1, 1000);
    build->add_option("--checkpoint-every", options.checkpointEvery,
                      "Uncompressed bytes between inflate checkpoints (0: none)")
        ->capture_default_str();
    bool quiet = false;
    build->add_flag("--quiet", quiet, "Print nothing but warnings");

    CLI::App* list = app.add_subcommand("list", "List members: method, sizes, checkpoint counts");
    list->add_option("FILE", file, "Archive")->required();
    CLI::App* cat = app.add_subcommand("cat", "Write a member's bytes to standard output");
    cat->add_option("FILE", file, "Archive")->required();
    cat->add_option("NAME", name, "Member name (case and \\ or / do not matter)")->required();
    CLI::App* verify = app.add_subcommand("verify", "Decode every member from its start and from each checkpoint");
    verify->add_option("FILE", file, "Archive")->required();

    // Returns from main by itself on a bad command line or a request for help. Past this point
    // exactly one subcommand was parsed, so the last return can only mean verify.
    CLI11_PARSE(app, argc, argv);
    if (build->parsed()) return runBuild(out, dir, options, quiet);
    if (list->parsed()) return runList(file);
    if (cat->parsed()) return runCat(file, name);
    return runVerify(file);
}
