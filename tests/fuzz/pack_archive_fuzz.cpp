// Fuzzes the archive scan and member reads: the input is an archive file. Every member is read
// whole, from the middle (so checkpoints are used) and through the load area by name.
#include <stdlib.h>  // mkdtemp
#include <unistd.h>  // chdir

#include <cstdint>
#include <string>
#include <vector>

#include "pack/pack_internal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Loose files are looked up below the working directory: make it an empty one.
    char dir[] = "/tmp/pack_fuzz_XXXXXX";
    if (mkdtemp(dir) && chdir(dir) == 0) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    packReset();
    packOpenArchiveBytes(std::span<const uint8_t>(data, size));
    const PackArchive& archive = *packState().archives.back();
    std::vector<uint8_t> buffer;
    size_t members = 0;
    for (const PackEntry& entry : archive.directory) {
        if (++members > 16) break;
        PackStream stream;
        packStreamOpenEntry(stream, archive, entry);
        buffer.resize(stream.size);
        packStreamRead(stream, buffer.data(), buffer.size());
        for (const InflateCheckpoint& cp : entry.checkpoints) {
            for (uint32_t pos : {cp.uncompressedOffset, cp.uncompressedOffset + 1}) {
                if (!packStreamSeek(stream, pos)) continue;
                uint8_t piece[64];
                packStreamRead(stream, piece, sizeof piece);
            }
        }
        packStreamClose(stream);

        PackFile file;
        packFileOpen(file, entry.name);
        std::string line;
        for (int i = 0; i < 64 && file.position < file.end; i++) packFileReadLine(file, line);
        uint8_t tail[16];
        packFileRead(file, tail, sizeof tail);
        packFileClose(file);
    }
    return 0;
}
