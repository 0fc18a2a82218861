// Problems found in the show's files, kept and echoed to standard error.
#include "pack/report.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Gathers warnings and errors in one process-wide ReportState. Both public calls go through
// reportAdd, which settles the entry's place, counts it, prints it, hands it to the sink and then
// keeps it. ReportContext objects lend their line to reports that have no place of their own.
void reportAdd(ReportLevel level, const std::string& file, int32_t line, int32_t column, const std::string& text) {
    ReportState& state = reportState();
    ReportEntry entry{level, file, line, column, text};
    if (!state.contextFile.empty() && (file.empty() || line == 0)) {
        if (!file.empty() && file != state.contextFile && text.find(file) == std::string::npos) entry.text = file + ": " + text;  // keep the file's name
        entry.file = state.contextFile;
        entry.line = state.contextLine;
        entry.column = 0;
    }
    // Runs before printing, sink and storage so that all three see the place it chose.
    if (state.placer) state.placer(entry);
    (level == ReportLevel::Error ? state.errors : state.warnings)++;
    if (state.toStandardError) std::fprintf(stderr, "%s\n", reportFormat(entry).c_str());
    if (state.sink) state.sink(entry);
    // Last, because the move empties entry. Past the cap the counts still rise, so they can exceed
    // entries.size().
    if (state.entries.size() < REPORT_MAX_KEPT) state.entries.push_back(std::move(entry));
}

}  // namespace

ReportState& reportState() {
    static ReportState state;
    return state;
}

void reportReset() {
    ReportState& state = reportState();
    state.entries.clear();
    state.warnings = state.errors = 0;
    state.contextFile.clear();
    state.contextLine = 0;
    state.placer = nullptr;
}

// The old place is saved before the body overwrites it, so nested contexts must end in reverse
// order, as scoped objects do.
ReportContext::ReportContext(const std::string& file, int32_t line)
    : savedFile(reportState().contextFile), savedLine(reportState().contextLine) {
    reportState().contextFile = file;
    reportState().contextLine = line;
}

ReportContext::~ReportContext() {
    reportState().contextFile = savedFile;
    reportState().contextLine = savedLine;
}

void reportWarning(const std::string& file, int32_t line, int32_t column, const std::string& text) {
    reportAdd(ReportLevel::Warning, file, line, column, text);
}

void reportError(const std::string& file, int32_t line, int32_t column, const std::string& text) {
    reportAdd(ReportLevel::Error, file, line, column, text);
}

std::string reportFormat(const ReportEntry& entry) {
    std::string out = entry.file.empty() ? std::string("tovexa") : entry.file;
    if (entry.line > 0) {
        out += ":" + std::to_string(entry.line);
        if (entry.column > 0) out += ":" + std::to_string(entry.column);
    }
    out += entry.level == ReportLevel::Error ? ": error: " : ": warning: ";
    return out + entry.text;
}

std::string reportText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy, taken beforehand.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    // The extra byte is for the terminator; without it the last character would be cut off.
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}
