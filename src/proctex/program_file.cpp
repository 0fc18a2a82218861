// Running a program file from the archive (or a loose file that overrides it).
#include <vector>

#include "pack/pack.h"
#include "pack/report.h"  // packFileOpen, packFileRead, packFileClose
#include "proctex/proctex.h"

// The pack layer reads bytes past the end of a file as zeros, so a short or missing file runs
// what it holds (a missing one: nothing, all op counts being 0).
void genRunProgramFile(const std::string& fileName) {
    PackFile file;
    packFileOpen(file, fileName);
    const size_t held = packFileBytes(file).size();
    if (held == 0)
        reportError(fileName, 0, 0, "texture program " + fileName + ": missing or empty file; the texture stays black");
    else if (held < size_t(GEN_PROGRAM_BYTES))
        reportWarning(fileName, 0, 0,
                      reportText("texture program %s holds %zu of %d bytes; the rest reads as zero", fileName.c_str(),
                                 held, GEN_PROGRAM_BYTES));
    std::vector<uint8_t> bytes(GEN_PROGRAM_BYTES, 0);
    packFileRead(file, bytes.data(), GEN_PROGRAM_BYTES);
    packFileClose(file);
    genRunProgram(bytes);
}
