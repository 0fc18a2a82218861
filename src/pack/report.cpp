// Problems found in the show's files, kept and echoed to standard error.
#include "pack/report.h"

#include <cstdio>

namespace {

void reportAdd(ReportLevel level, const std::string& file, int32_t line, int32_t column, const std::string& text) {
    ReportState& state = reportState();
    ReportEntry entry{level, file, line, column, text};
    (level == ReportLevel::Error ? state.errors : state.warnings)++;
    if (state.toStandardError) std::fprintf(stderr, "%s\n", reportFormat(entry).c_str());
    if (state.sink) state.sink(entry);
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
