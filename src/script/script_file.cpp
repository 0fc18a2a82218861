// The scene script read through the pack layer: line reading from an open PackFile and the
// reading loop over a whole file, which ends the program on an invalid number.
#include "script/script_reader.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pack/report.h"
#include "platform/message_box.h"

std::string scriptCleanLine(PackFile& file) {
    const int32_t start = file.position;
    std::string raw;
    packFileReadLine(file, raw);
    // A bare LF ends the line too: the rest is read again as the next line.
    const size_t lf = raw.find('\n');
    if (lf != std::string::npos) {
        raw.erase(lf);
        file.position = int32_t(start + int64_t(lf) + 1);
    }
    return scriptCleanText(std::move(raw));
}

ScriptLine scriptNextLine(PackFile& file) {
    std::string line;
    while (file.position < file.end && line.empty()) line = scriptCleanLine(file);
    return scriptClassifyLine(std::move(line));
}

namespace {
// Heard of an invalid number before the program ends (the live editor keeps the last good show).
ScriptFailureHandler& scriptFailureHandler() {
    static ScriptFailureHandler handler = nullptr;
    return handler;
}
}  // namespace

void scriptSetFailureHandler(ScriptFailureHandler handler) { scriptFailureHandler() = handler; }

ScriptLoadState& scriptLoadState() {
    static ScriptLoadState state;
    return state;
}

void scriptLoadReset() { scriptLoadState() = ScriptLoadState{}; }

ScriptLoadTarget& scriptLoadTarget() { return scriptLoadState().target; }

void scriptReadFile(const std::string& fileName, const ScriptDispatch& dispatch, const ScriptSectionStart& onSection) {
    PackFile file;
    packFileOpen(file, fileName);
    // The bytes are copied so that loaders may open other files (pictures, meshes) in between.
    std::span<const uint8_t> view = packFileBytes(file);
    std::vector<uint8_t> bytes(view.begin(), view.end());
    packFileClose(file);
    auto followLine = [&](const ScriptEntry& entry) {
        ReportContext context(fileName, entry.lineNumber);
        dispatch(entry);
    };
    if (!scriptLoadState().stopOnNumberError) {
        scriptReadText(bytes, followLine, onSection, [&](const ScriptNumberError& error) {
            reportError(fileName, error.lineNumber, 0, error.what());
        });
        return;
    }
    try {
        scriptReadText(bytes, followLine, onSection);
    } catch (const ScriptNumberError& error) {
        if (ScriptFailureHandler handler = scriptFailureHandler()) handler(error, fileName);
        // The message box prints the same text on standard error.
        ReportState& reports = reportState();
        const bool echo = reports.toStandardError;
        reports.toStandardError = false;
        reportError(fileName, error.lineNumber, 0, error.what());
        reports.toStandardError = echo;
        messageBox(std::string(error.what()) + "\r" + fileName + ", line " + std::to_string(error.lineNumber),
                   "Tovexa");
        std::exit(1);
    }
}
