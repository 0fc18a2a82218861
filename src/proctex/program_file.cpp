// Running a program file from the archive (or a loose file that overrides it).
#include <vector>

#include "pack/pack.h"  // packFileOpen, packFileRead, packFileClose
#include "proctex/proctex.h"

void genRunProgramFile(const std::string& fileName) {
    PackFile file;
    packFileOpen(file, fileName);
    std::vector<uint8_t> bytes(GEN_PROGRAM_BYTES, 0);
    int32_t available = file.end - file.position;
    int32_t n = available < GEN_PROGRAM_BYTES ? (available > 0 ? available : 0) : GEN_PROGRAM_BYTES;
    packFileRead(file, bytes.data(), n);
    packFileClose(file);
    bytes.resize(size_t(n));
    genRunProgram(bytes);
}
