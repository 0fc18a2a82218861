// The scene script read through the pack layer: line reading from an open PackFile and the
// reading loop over a whole file, which ends the program on an invalid number.
#include "script/script_reader.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/message_box.h"

std::string scriptCleanLine(PackFile& file) {
    std::string raw;
    packFileReadLine(file, raw);
    return scriptCleanText(std::move(raw));
}

ScriptLine scriptNextLine(PackFile& file) {
    std::string line;
    while (file.position < file.end && line.empty()) line = scriptCleanLine(file);
    return scriptClassifyLine(std::move(line));
}

void scriptReadFile(const std::string& fileName, const ScriptDispatch& dispatch, const ScriptSectionStart& onSection) {
    PackFile file;
    packFileOpen(file, fileName);
    // The bytes are copied so that loaders may open other files (pictures, meshes) in between.
    std::span<const uint8_t> view = packFileBytes(file);
    std::vector<uint8_t> bytes(view.begin(), view.end());
    packFileClose(file);
    try {
        scriptReadText(bytes, dispatch, onSection);
    } catch (const ScriptNumberError& error) {
        messageBox(std::string(error.what()) + "\r" + fileName + ", line " + std::to_string(error.lineNumber),
                   "Tovexa");
        std::exit(1);
    }
}
