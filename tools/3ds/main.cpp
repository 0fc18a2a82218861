// tovexa-3ds: shows what is in a 3D Studio file and what the player's reader makes of it.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "geometry/geometry.h"    // buildEdgeList
#include "model3ds/model3ds.h"    // list3dsChunks, load3dsSceneFromBytes, describeScene3D
#include "tool_files.h"  // toolReadFile, toolWriteFile

// Exit status is 0 on success, 1 when the file cannot be read or is not a 3DS file, and 2 when
// dump meets a damaged tree. Command line errors and help return earlier, from inside CLI11_PARSE,
// with CLI11's own status.
int main(int argc, char** argv) {
    CLI::App app{"Shows the chunk tree of a 3D Studio file, or the scene the player reads from it."};
    std::string dumpFile, sceneFile;
    auto* dump = app.add_subcommand("dump", "Print the chunk tree: offsets, ids, names and lengths (exit status 2 when the tree is damaged)");
    dump->add_option("FILE", dumpFile, "a .3DS file")->required();
    auto* scene = app.add_subcommand("scene",
        "Print what the reader built: objects with vertex, face and edge counts, bounds, parents, "
        "dummies, tracks, lights, cameras and the keyframe range");
    scene->add_option("FILE", sceneFile, "a .3DS file")->required();
    // Exactly one subcommand is demanded, so below, "not dump" can be taken to mean scene.
    app.require_subcommand(1);
    CLI11_PARSE(app, argc, argv);

    const std::string& path = dump->parsed() ? dumpFile : sceneFile;
    std::vector<uint8_t> bytes;
    if (!toolReadFile(path, bytes)) {
        std::fprintf(stderr, "tovexa-3ds: %s: cannot read the file\n", path.c_str());
        return 1;
    }
    if (dump->parsed()) {
        bool damaged = false;
        for (const ChunkInfo& c : list3dsChunks(bytes)) {
            // The %*s prints an empty string padded to depth * 2, which indents the tree: a chunk
            // at depth 3 gets 6 spaces. The quotes appear only around a non-empty label, and the
            // joined problem text is a temporary that lives until printf returns.
            std::printf("%8zu %*s0x%04X %-22s %u%s%s%s%s\n", c.offset, c.depth * 2, "", c.id, c.name.c_str(),
                        c.length, c.label.empty() ? "" : " \"", c.label.c_str(), c.label.empty() ? "" : "\"",
                        c.problem.empty() ? "" : ("  <- " + c.problem).c_str());
            // The flag is gathered rather than returned at once, so the chunks after a damaged one
            // are still listed.
            damaged |= !c.problem.empty();
        }
        return damaged ? 2 : 0;
    }
    Scene3D s;
    load3dsSceneFromBytes(bytes, path, s);
    // The length is tested first so that neither index runs past a short file. Both bytes of the
    // id are equal, so byte order does not matter here.
    if (bytes.size() < 2 || bytes[0] != 0x4D || bytes[1] != 0x4D) {
        std::fprintf(stderr, "tovexa-3ds: %s: not a 3DS file (no main chunk 0x4D4D first)\n", path.c_str());
        return 1;
    }
    // Has to run before the description, which prints edge counts.
    for (SceneObject& o : s.objects) buildEdgeList(o);  // the list a shadow or FLEX object gets
    std::fputs(describeScene3D(s).c_str(), stdout);
    return 0;
}
