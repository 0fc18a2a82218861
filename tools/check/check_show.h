#pragma once
// The show validator: reads a show folder (or a 343.dat) with the player's own loaders, in the
// player's order, with the problems they report kept instead of printed, and checks the timeline
// against the command table and the names the show defines.
#include <cstdint>
#include <string>
#include <vector>

#include "coverage.h"
#include "pack/report.h"

struct CheckOptions {
    std::string show;      // a folder as the player reads it, or the path of a 343.dat
    std::string timeline;  // a text timeline to check instead of scripts\script.sqp (its lines are named)
    bool coverage = false;  // also list what of the engine the show uses
};

struct CheckResult {
    std::vector<ReportEntry> entries;  // in the order found
    int32_t errors = 0, warnings = 0;
    std::vector<CoverageItem> coverage;  // with CheckOptions::coverage
};

// Every subsystem the show fills is reset before and after, so checks can follow each other.
CheckResult checkShow(const CheckOptions& options);
