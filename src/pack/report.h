#pragma once
// The one place loaders report problems in the files they read: a warning or an error with the
// file, line and column it concerns. Every report goes to standard error as
// "file:line:col: warning: text" (line and column left out when 0); the validator and the live
// editor read the kept entries instead. The player's loaders keep what they could read whatever
// they report, so a report never changes what is loaded.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class ReportLevel { Warning, Error };

struct ReportEntry {
    ReportLevel level = ReportLevel::Warning;
    std::string file;      // as the show names it ("scripts\script.ini"), may be empty
    int32_t line = 0;      // 1-based; 0 when the problem has no line
    int32_t column = 0;    // 1-based; 0 when unknown
    std::string text;
};

// Entries beyond this many are counted but not kept, so a damaged file cannot fill memory.
constexpr size_t REPORT_MAX_KEPT = 10000;

struct ReportState {
    std::vector<ReportEntry> entries;
    int32_t warnings = 0, errors = 0;
    bool toStandardError = true;                 // the validator turns this off and prints itself
    std::function<void(const ReportEntry&)> sink;  // called for every report when set
    // Called first for every report when set: may name another place for it (the live editor
    // names the source file a line of a joined member came from).
    std::function<void(ReportEntry&)> placer;
    // The line of the show's text being read, while a loader follows it to another file: a
    // picture, program or mesh named there is reported at that line (its text names the file).
    std::string contextFile;
    int32_t contextLine = 0;
};
ReportState& reportState();
void reportReset();  // forgets every entry, count and placer; keeps where reports go

void reportWarning(const std::string& file, int32_t line, int32_t column, const std::string& text);
void reportError(const std::string& file, int32_t line, int32_t column, const std::string& text);

// Sets the report context for as long as it lives, and restores the one before.
struct ReportContext {
    ReportContext(const std::string& file, int32_t line);
    ~ReportContext();
    ReportContext(const ReportContext&) = delete;
    ReportContext& operator=(const ReportContext&) = delete;
    std::string savedFile;
    int32_t savedLine;
};

// printf-style formatting of a report's text.
std::string reportText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "file:line:col: warning: text", with the parts that are unknown left out.
std::string reportFormat(const ReportEntry& entry);
