// The sample show's timeline parts, joined as the build joins them.
#include "support/show_source.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

// Collects the .txt files of the timeline folder whose names start with a digit and joins their
// text in path order, each under a "# ----" line with its file name.
std::string showTimelineSource() {
    namespace fs = std::filesystem;
    std::vector<fs::path> parts;
    for (const auto& entry : fs::directory_iterator(fs::path(TOVEXA_SOURCE_DIR) / "demo/timeline"))
        if (entry.path().extension() == ".txt" && std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[0])))
            parts.push_back(entry.path());
    // Directory order is unspecified. The sort compares text, not numbers: "10-a.txt" would come
    // before "2-a.txt", hence the two-digit prefixes.
    std::sort(parts.begin(), parts.end());
    std::string text;
    for (const fs::path& part : parts) {
        std::ifstream in(part, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        text += "# ---- " + part.filename().string() + "\n" + content.str() + "\n";
    }
    return text;
}
